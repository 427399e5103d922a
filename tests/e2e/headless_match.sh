#!/usr/bin/env bash
# The real kx on the demo data with no window: a one-second match ends by
# itself and writes one score line per fighter.
source "$(dirname "$0")/lib/common.bash"

dir=$(fresh_demo timed)
set_option "$dir" TIME 1
fighters=$((10#$(get_option "$dir" MAXPLAYERS)))
started=$(date +%s%N)
run_kx "$dir" 30
elapsed_ms=$((($(date +%s%N) - started) / 1000000))

if [ "$STATUS" -ne 0 ]; then
    fail "one-second match exited with $STATUS: $ERR"
elif [ ! -f "$dir/KX2.DAT" ]; then
    fail "one-second match wrote no KX2.DAT"
else
    lines=$(grep -c $'^-\\?[0-9]\\+\r$' "$dir/KX2.DAT")
    bytes_ok=$(tr -d '0-9\r\n-' <"$dir/KX2.DAT" | wc -c)
    if [ "$lines" -ne "$fighters" ] || [ "$bytes_ok" -ne 0 ] || [ "$(tail -c 2 "$dir/KX2.DAT" | od -An -c | tr -d ' ')" != '\r\n' ]; then
        fail "KX2.DAT is not $fighters score lines ending in CR LF: $(od -c "$dir/KX2.DAT" | head -5)"
    else
        pass "one-second match wrote $fighters score lines"
    fi
    if [ "$elapsed_ms" -gt 6000 ] || [ "$elapsed_ms" -lt 900 ]; then
        fail "one-second match took $elapsed_ms ms"
    else
        pass "one-second match took $elapsed_ms ms"
    fi
    if [ -n "$ERR" ]; then
        fail "a good match printed on stderr: $ERR"
    fi
fi

# A match without fighters writes an empty score file.
dir=$(fresh_demo empty)
printf '{MAXPLAYERS=00}{TIME=1}{MAP=%s}{TILESET=%s}' "$(get_option "$dir" MAP)" \
    "$(get_option "$dir" TILESET)" >"$dir/KX.DAT.new"
mv "$dir/KX.DAT.new" "$dir/KX.DAT"
run_kx "$dir" 30
if [ "$STATUS" -eq 0 ] && [ -f "$dir/KX2.DAT" ] && [ ! -s "$dir/KX2.DAT" ]; then
    pass "no fighters: empty KX2.DAT"
else
    fail "no fighters: status $STATUS, $ERR"
fi

finish
