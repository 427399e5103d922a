#!/usr/bin/env bash
# Builds the Debian package, holds it to lintian and AppStream, installs it
# (with apt-get as root, else unpacked in a folder), plays a match from a
# fresh home through the menu entry's starter, reads every manual page, and
# purges it again, leaving no file behind.
# Arguments: the source folder, the build folder the package is made in.
set -uo pipefail
source_dir=$1
build=$2

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kx-package-XXXXXX")
installed_here=0
cleanup() {
    if [ "$installed_here" = 1 ]; then
        apt_get remove --purge -y kx >/dev/null 2>&1
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
FAILURES=0
fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}
pass() { echo "ok: $*"; }
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=600 "$@"; }

if ! "$source_dir/package" --into "$build" >"$WORK/package" 2>&1; then
    echo "FAIL: ./package: $(cat "$WORK/package")" >&2
    exit 1
fi
deb=$(tail -n 1 "$WORK/package")
version=$(dpkg-deb -f "$deb" Version)
pass "built $deb"
# The hardened Release build compiles without a word from the compiler.
if grep -q "warning:" "$WORK/package"; then
    fail "./package prints compiler warnings: $(grep -c "warning:" "$WORK/package"), the first:" \
        "$(grep -m 1 "warning:" "$WORK/package")"
else
    pass "the package's build prints no compiler warning"
fi

# --- the package as a file
if out=$(lintian --fail-on error,warning "$deb" 2>&1); then
    pass "lintian finds no error or warning"
else
    fail "lintian: $out"
fi
dpkg-deb -x "$deb" "$WORK/tree"
metainfo=$(ls "$WORK"/tree/usr/share/metainfo/*.metainfo.xml)
if out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1); then
    pass "the AppStream metadata is valid"
else
    fail "appstreamcli validate: $out"
fi
if out=$(desktop-file-validate "$WORK/tree/usr/share/applications/kx.desktop" 2>&1) && [ -z "$out" ]; then
    pass "the menu entry is valid"
else
    fail "desktop-file-validate: $out"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libpng libsodium libgif; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
# What lives where, as Debian's games do.
for file in usr/games/kx usr/games/kx-menu usr/games/kx-tool usr/games/kx-demo-data \
    usr/share/games/kx/KX.DAT usr/share/games/kx/GRADIENT.PAL usr/share/man/man6/kx.6.gz \
    usr/share/man/man6/kx-menu.6.gz usr/share/man/man6/kx-tool.6.gz usr/share/man/man6/kx-demo-data.6.gz \
    usr/share/icons/hicolor/scalable/apps/kx.svg usr/share/icons/hicolor/48x48/apps/kx.png \
    usr/share/doc/kx/copyright usr/share/doc/kx/changelog.gz \
    usr/games/kx-server usr/share/man/man6/kx-server.6.gz lib/systemd/system/kx-server.service; do
    [ -f "$WORK/tree/$file" ] || fail "the package holds no /$file"
done
# The server's unit is shipped off: no script of the package enables it.
dpkg-deb -e "$deb" "$WORK/control"
if grep -rqs "systemctl\|deb-systemd" "$WORK/control"; then
    fail "a maintainer script of the package touches systemd"
fi
grep -q "^ExecStart=/usr/games/kx-server " "$WORK/tree/lib/systemd/system/kx-server.service" ||
    fail "the unit does not start the installed kx-server"
for hardening in DynamicUser=yes NoNewPrivileges=yes ProtectSystem=strict; do
    grep -q "^$hardening" "$WORK/tree/lib/systemd/system/kx-server.service" || fail "the unit lacks $hardening"
done
# The demo set in the package is the one kx-demo-data writes.
"$WORK/tree/usr/games/kx-demo-data" "$WORK/fresh-set" >/dev/null
diff -r "$WORK/fresh-set" "$WORK/tree/usr/share/games/kx" >/dev/null || fail "/usr/share/games/kx is not the demo set"

# --- installed
# Another copy of kx that is already installed is no one's to remove.
exec 9>"${TMPDIR:-/tmp}/kx-package-install.lock"
root=$WORK/tree
if [ "$(id -u)" -eq 0 ] && flock -w 900 9 && ! dpkg-query -W -f='${Status}' kx 2>/dev/null | grep -q installed; then
    if apt_get install -y "$(readlink -f "$deb")" >"$WORK/apt" 2>&1; then
        installed_here=1
        root=""
        pass "apt-get installed the package"
    else
        fail "apt-get install: $(cat "$WORK/apt")"
    fi
else
    echo "testing the unpacked package in $root (not root, or kx is installed already)"
    # The starter and the menu entry name the installed places.
    sed -i "s#\"/usr/#\"$root/usr/#g" "$root/usr/libexec/kx/kx-start-match"
fi

out=$("$root/usr/games/kx" --version 2>&1)
grep -qF "$version" <<<"$out" && pass "kx --version says $version" || fail "kx --version: $out"

home=$WORK/home
mkdir -p "$home"
starter=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/kx.desktop")
[ "$starter" = /usr/libexec/kx/kx-start-match ] || fail "the menu entry starts $starter"
touch "$WORK/before-match"
sleep 1
out=$(env -i PATH=/usr/bin:/bin HOME="$home" SDL_VIDEODRIVER=dummy KX_SOUND=0 \
      timeout 120 "$root$starter" play --fighters 1,2,3 --one 0 --time 2 2>&1)
status=$?
data=$home/.local/share/kx
if [ "$status" -eq 0 ] && [ -f "$data/KX.DAT" ] && [ "$(tail -n +2 "$data/kx-results.csv" | wc -l)" -eq 3 ]; then
    pass "a match from a fresh home played in $data, filled from the installed set"
else
    fail "the match from a fresh home (status $status): $out"
fi
written=$(find "$root/usr/games" "$root/usr/share/games/kx" "$root/usr/libexec/kx" -newer "$WORK/before-match" 2>&1)
[ -z "$written" ] && pass "nothing was written where the game is installed" || fail "written at run time: $written"

for page in kx kx-menu kx-tool kx-demo-data kx-server; do
    # Read from the package itself: dpkg may be told to leave manual pages out.
    file="$WORK/tree/usr/share/man/man6/$page.6.gz"
    text=$(MANWIDTH=80 man --warnings -l "$file" 2>"$WORK/man-err")
    if grep -q "^NAME" <<<"$text" && [ ! -s "$WORK/man-err" ]; then
        pass "man -l $page.6.gz"
    else
        fail "man -l $page.6.gz: $(cat "$WORK/man-err")"
    fi
done

if [ "$installed_here" = 1 ]; then
    if [ -f /usr/share/man/man6/kx-menu.6.gz ]; then
        [ "$(man -w kx-menu)" = /usr/share/man/man6/kx-menu.6.gz ] || fail "man kx-menu finds $(man -w kx-menu)"
    fi
    apt_get remove --purge -y kx >"$WORK/apt" 2>&1 || fail "apt-get remove --purge: $(cat "$WORK/apt")"
    installed_here=0
    left=""
    while read -r path; do
        path=${path#.}
        # Folders such as /usr/games belong to other packages too.
        if [ -n "$path" ] && { [ -f "$path" ] || [ -L "$path" ]; }; then
            left+=" $path"
        fi
    done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t)
    for folder in /usr/share/games/kx /usr/libexec/kx /usr/share/doc/kx; do
        [ -e "$folder" ] && left+=" $folder"
    done
    [ -z "$left" ] && pass "apt-get remove --purge left nothing behind" || fail "left after purging:$left"
fi

[ "$FAILURES" -eq 0 ] || exit 1
