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

expected=(bin/kx-tool bin/kx-demo-data bin/kx-menu share/games/kx/KX.DAT)
for page in kx kx-menu kx-tool kx-demo-data; do
    expected+=("share/man/man6/$page.6")
done
if [ "$with_game" = 1 ]; then
    expected+=(bin/kx share/applications/kx.desktop share/icons/hicolor/scalable/apps/kx.svg
               libexec/kx/kx-start-match)
    for size in 16 24 32 48 64 128 256; do
        expected+=("share/icons/hicolor/${size}x$size/apps/kx.png")
    done
fi
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for program in bin/kx-tool bin/kx-demo-data bin/kx-menu; do
    [ -x "$prefix/$program" ] || fail "$program cannot be run"
done
# Every page names its fellows by the section they are installed in.
if grep -n '^\.BR kx[a-z-]* ([0-57-9])' "$prefix"/share/man/man6/*; then
    fail "a manual page names a page of another section"
fi

# The installed set passes the installed checker.
out=$("$prefix/bin/kx-tool" check "$prefix/share/games/kx") || fail "check of the demo data: $out"
[ "$out" = "no problems found" ] || fail "check of the demo data: $out"

if [ "$with_game" = 1 ]; then
    desktop="$prefix/share/applications/kx.desktop"
    grep -qx "Exec=$prefix/libexec/kx/kx-start-match" "$desktop" || fail "the menu entry starts $(grep Exec= "$desktop")"
    grep -qx "Icon=kx" "$desktop" || fail "the menu entry has no icon"
    for size in 16 48 256; do
        # The width and height words of the PNG header.
        icon=$prefix/share/icons/hicolor/${size}x$size/apps/kx.png
        found=$(od -An -tu1 -j 16 -N 8 "$icon" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
        [ "$found" = "${size}x$size" ] || fail "the ${size}x$size icon is $found"
    done
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop"
    fi

    # The starter gives a fresh home a copy of the installed set, keeps a
    # file the player has there, and runs the installed kx-menu in it.
    home=$prefix/home
    mkdir -p "$home/.local/share/kx"
    echo "mine" >"$home/.local/share/kx/ARENA.MAP"
    out=$(HOME=$home XDG_DATA_HOME="" SDL_VIDEODRIVER=dummy "$prefix/libexec/kx/kx-start-match" --version) ||
        fail "the starter: $out"
    grep -q "kx-menu" <<<"$out" || fail "the starter ran no kx-menu: $out"
    cmp -s "$home/.local/share/kx/KX.DAT" "$prefix/share/games/kx/KX.DAT" || fail "the starter copied no data set"
    [ "$(cat "$home/.local/share/kx/ARENA.MAP")" = mine ] || fail "the starter wrote over the player's own file"
fi
echo "installed and checked in $prefix"
