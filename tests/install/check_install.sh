#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that an installed
# copy is complete and plays from its own files.
# Arguments: the cmake program, the build directory, 1 when kx is built.
set -euo pipefail
cmake_program=$1
build=$2
with_game=$3

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake_program" --install "$build" --prefix "$prefix" >/dev/null

fail() {
    echo "install: $*" >&2
    exit 1
}

expected=(bin/kx-tool bin/kx-demo-data bin/kx-menu share/man/man1/kx-tool.1 share/man/man1/kx-demo-data.1
          share/man/man1/kx-menu.1
          share/man/man6/kx.6)
if [ "$with_game" = 1 ]; then
    expected+=(bin/kx share/applications/kx.desktop share/pixmaps/kx.png share/kx/kx-start-match)
fi
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for program in bin/kx-tool bin/kx-demo-data bin/kx-menu; do
    [ -x "$prefix/$program" ] || fail "$program cannot be run"
done

# The installed tools make a data set the installed checker passes.
"$prefix/bin/kx-demo-data" "$prefix/data"
out=$("$prefix/bin/kx-tool" check "$prefix/data") || fail "check of the demo data: $out"
[ "$out" = "no problems found" ] || fail "check of the demo data: $out"

if [ "$with_game" = 1 ]; then
    desktop="$prefix/share/applications/kx.desktop"
    grep -qx "Exec=$prefix/share/kx/kx-start-match" "$desktop" || fail "the menu entry starts $(grep Exec= "$desktop")"
    grep -qx "Icon=kx" "$desktop" || fail "the menu entry has no icon"
    [ "$(head -c 8 "$prefix/share/pixmaps/kx.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
        fail "the icon is no PNG"
    grep -q "$prefix/bin/kx-menu\"" "$prefix/share/kx/kx-start-match" || fail "the starter does not run the installed kx-menu"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop"
    fi
fi
echo "installed and checked in $prefix"
