#!/usr/bin/env bash
# libsodium compiled to WebAssembly for the page (its code proof and sealed
# channel), from Debian's own source package of the version the native
# build links, once: a later run finds the library built and does nothing.
#   scripts/web-libsodium.sh BUILD_WEB_DIR
# leaves BUILD_WEB_DIR/libsodium/prefix/{include,lib/libsodium.a}.
#
# The source comes through apt from Debian's archive, with a list of
# sources and a package state of its own inside the build folder, so the
# machine's apt configuration is neither needed nor changed; apt checks the
# files against the archive's signed index as for any package.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: web-libsodium.sh BUILD_WEB_DIR}
mkdir -p "$build"
build=$(cd "$build" && pwd)
here=$build/libsodium
prefix=$here/prefix

# The native build's version: the page and kx must speak the same library.
version=$(dpkg-query -W -f='${source:Version}' libsodium-dev 2>/dev/null || true)
if [ -z "$version" ]; then
    echo "web-libsodium: libsodium-dev is not installed, so no version to build" >&2
    exit 1
fi
stamp=$prefix/built-$version
[ -f "$stamp" ] && exit 0

"$root"/scripts/ensure-packages.sh dpkg-dev autoconf automake libtool emscripten nodejs
export NODE_PATH=/usr/share/nodejs
started=$(date +%s)
echo "Building libsodium $version for the page (once)"

# Whatever an unfinished run left is built afresh: only a whole build has
# its stamp.
rm -rf "$here"
mkdir -p "$here"/apt/{parts,lists/partial,cache/archives/partial} "$here/get"
suites=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
cat >"$here/apt/parts/debian-source.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suites $suites-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $suites-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$here/apt/parts"
    -o "Dir::State::Lists=$here/apt/lists" -o "Dir::Cache=$here/apt/cache" -o Debug::NoLocking=1
    -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" -qq update
(cd "$here/get" && apt-get "${apt_options[@]}" -qq source --download-only "libsodium=$version" >/dev/null)
# apt has checked the files against the archive's signed index; the .dsc's
# own signature would need the maintainers' keyring, which adds nothing.
dpkg-source --no-check -x "$here/get"/libsodium_*.dsc "$here/src" >/dev/null

log=$here/build.log
(
    cd "$here/src"
    # Debian's source keeps no generated configure script.
    autoreconf -fi
    # ristretto255, which the proof needs, is left out of a --enable-minimal
    # build; the page's link leaves out what it does not call anyway.
    emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$prefix" --disable-shared \
        --enable-static --disable-asm --disable-ssp --disable-pie --without-pthreads --disable-debug CFLAGS=-O2
    emmake make -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))"
    emmake make install
) >"$log" 2>&1 || {
    tail -20 "$log" >&2
    echo "web-libsodium: the build failed (the whole log: $log)" >&2
    exit 1
}
rm -rf "$here/apt" "$here/get" "$here"/libsodium_*
touch "$stamp"
echo "libsodium for the page built in $(($(date +%s) - started)) s"
