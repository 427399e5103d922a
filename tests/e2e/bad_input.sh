#!/usr/bin/env bash
# Every refusal is one line on stderr naming what is wrong, a non-zero exit
# status and no KX2.DAT.
source "$(dirname "$0")/lib/common.bash"

# expect_refusal NAME PATTERN [LIMIT]: runs kx in the folder prepared for
# NAME, stopping it after LIMIT seconds (30 by default).
expect_refusal() {
    local name=$1 pattern=$2 dir="$WORK/$1"
    run_kx "$dir" "${3:-30}"
    local count
    count=$(printf '%s\n' "$ERR" | grep -c .)
    if [ "$STATUS" -eq 0 ]; then
        fail "$name: exit status 0"
    elif [ "$STATUS" -eq 124 ]; then
        fail "$name: did not stop"
    elif [ "$count" -ne 1 ]; then
        fail "$name: expected one line on stderr, got: $ERR"
    elif ! printf '%s' "$ERR" | grep -qiE "$pattern"; then
        fail "$name: message '$ERR' does not match /$pattern/"
    elif [ -e "$dir/KX2.DAT" ]; then
        fail "$name: KX2.DAT was written"
    else
        pass "$name: $ERR"
    fi
}

dir=$(fresh_demo no_config); rm "$dir/KX.DAT"
expect_refusal no_config 'KX\.DAT: file not found.*kx-demo-data DIR.*\./play'

dir=$(fresh_demo unreadable_config); rm "$dir/KX.DAT"; mkdir "$dir/KX.DAT"
expect_refusal unreadable_config 'KX\.DAT'

dir=$(fresh_demo too_many); set_option "$dir" MAXPLAYERS 12
# Refused before any window is opened: no display is needed to say so.
SDL_VIDEODRIVER_OVERRIDE=x11 DISPLAY= expect_refusal too_many 'MAXPLAYERS'

dir=$(fresh_demo negative); set_option "$dir" MAXPLAYERS -1
expect_refusal negative 'MAXPLAYERS'

map_of() { get_option "$1" MAP; }
tiles_of() { get_option "$1" TILESET; }

dir=$(fresh_demo no_map); rm "$dir/$(map_of "$dir")"
expect_refusal no_map "$(map_of "$dir" | sed 's/\./\\./g')"

dir=$(fresh_demo empty_map_name); set_option "$dir" MAP ''
expect_refusal empty_map_name 'map|name|empty'

dir=$(fresh_demo no_tiles); rm "$dir/$(tiles_of "$dir")"
expect_refusal no_tiles "$(tiles_of "$dir" | sed 's/\./\\./g')"

dir=$(fresh_demo no_sprites)
sprite=$(sed -n -E 's/.*\[[^].]*\.SPRITEFILE=([^]]*)\].*/\1/Ip' "$dir/KX.DAT" | head -n 1)
rm "$dir/$sprite"
expect_refusal no_sprites "$(printf '%s' "$sprite" | sed 's/\./\\./g')"

dir=$(fresh_demo no_equals); printf '{MAXPLAYERS' >>"$dir/KX.DAT"
expect_refusal no_equals 'KX\.DAT.*='

dir=$(fresh_demo no_brace); printf '{TIME=5' >>"$dir/KX.DAT"
expect_refusal no_brace 'KX\.DAT.*\}'

dir=$(fresh_demo no_dot); printf '[PLAYER' >>"$dir/KX.DAT"
expect_refusal no_dot 'KX\.DAT.*\.'

dir=$(fresh_demo no_bracket); printf '[PLAYER.NEW=1' >>"$dir/KX.DAT"
expect_refusal no_bracket 'KX\.DAT.*\]'

dir=$(fresh_demo no_colon); name=$(sed -n -E 's/.*\[PLAYER\.([^=]*)=1\].*/\1/Ip' "$dir/KX.DAT" | head -n 1)
printf '[%s.WEAPONDATA=DELAY' "$name" >>"$dir/KX.DAT"
expect_refusal no_colon 'KX\.DAT.*:'

dir=$(fresh_demo slot_outside); printf '[PLAYER.EXTRA=12]' >>"$dir/KX.DAT"
expect_refusal slot_outside 'PLAYER'

dir=$(fresh_demo short_map); map=$(map_of "$dir"); head -c 300 "$dir/$map" >"$dir/$map.short"; mv "$dir/$map.short" "$dir/$map"
expect_refusal short_map "$(printf '%s' "$map" | sed 's/\./\\./g')"

dir=$(fresh_demo bad_tile); map=$(map_of "$dir"); sed -i '1s/^[0-9]*/40/' "$dir/$map"
expect_refusal bad_tile "$(printf '%s' "$map" | sed 's/\./\\./g').*40"

dir=$(fresh_demo long_bank); tiles=$(tiles_of "$dir"); printf '\xfd\0\0\0\0\x43\x10' | dd of="$dir/$tiles" conv=notrunc status=none
expect_refusal long_bank "$(printf '%s' "$tiles" | sed 's/\./\\./g')"

dir=$(fresh_demo short_bank); tiles=$(tiles_of "$dir"); head -c 1000 "$dir/$tiles" >"$dir/x"; mv "$dir/x" "$dir/$tiles"
expect_refusal short_bank "$(printf '%s' "$tiles" | sed 's/\./\\./g')"

dir=$(fresh_demo no_time); set_option "$dir" TIME 0
expect_refusal no_time 'TIME'

# Blanks round "=" make an entry that sets nothing: the refusal names it.
dir=$(fresh_demo blank_time); sed -i -E 's/\{TIME=[^}]*\}/{TIME = 30}/I' "$dir/KX.DAT"
expect_refusal blank_time 'TIME is 0.*\{TIME = 30\}.*ignored'

# A data file that is a FIFO or a link to /dev/zero is refused at once
# rather than blocking in open or reading until memory runs out. The memory
# limit keeps a regression from swamping the machine.
sprite_of() { sed -n -E 's/.*\[[^].]*\.SPRITEFILE=([^]]*)\].*/\1/Ip' "$1/KX.DAT" | head -n 1; }
for kind in fifo zero; do
    for which in config tiles sprites map palette; do
        name=${kind}_$which
        dir=$(fresh_demo "$name")
        case $which in
            config) file=KX.DAT ;;
            tiles) file=$(tiles_of "$dir") ;;
            sprites) file=$(sprite_of "$dir") ;;
            map) file=$(map_of "$dir") ;;
            palette) file=GRADIENT.PAL ;;
        esac
        rm "$dir/$file"
        if [ "$kind" = fifo ]; then
            mkfifo "$dir/$file"
            what='FIFO'
        else
            ln -s /dev/zero "$dir/$file"
            what='device'
        fi
        MEMORY_LIMIT_KB=4000000 expect_refusal "$name" "$(printf '%s' "$file" | sed 's/\./\\./g').*$what" 10
    done
done

dir=$(fresh_demo no_display)
SDL_VIDEODRIVER_OVERRIDE=x11 DISPLAY= WAYLAND_DISPLAY= expect_refusal no_display 'display'

finish
