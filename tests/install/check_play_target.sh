#!/usr/bin/env bash
# ./play builds what a match needs before the first one, and nothing of the
# benchmarks or the tests: kx-play asks for kx, kx-menu, kx-tool and
# kx-demo-data. Reads the commands ninja would run for it, built or not.
# Arguments: ninja, the build folder, 1 when kx (SDL) is built.
set -uo pipefail
ninja=${1:?ninja} build=${2:?build folder} window=${3:?1 with SDL}

commands=$("$ninja" -C "$build" -t commands kx-play) || { echo "FAIL: no kx-play target" >&2; exit 1; }
failures=0
wanted=(kx-menu kx-tool kx-demo-data)
[ "$window" = 1 ] && wanted+=(kx)
for program in "${wanted[@]}"; do
    if ! grep -qE -- "-o $program( |$)" <<<"$commands"; then
        echo "FAIL: kx-play does not link $program" >&2
        failures=$((failures + 1))
    fi
done
unwanted=$(grep -oE -- "-o [^ ]*(bench|test_|tests/|kx-present-page|kx-link-relay|kx-make-icons)[^ ]*" <<<"$commands" |
    sort -u)
if [ -n "$unwanted" ]; then
    echo "FAIL: kx-play builds what playing does not need:" >&2
    echo "$unwanted" >&2
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "ok: kx-play builds ${wanted[*]} and no benchmark or test"
[ "$failures" -eq 0 ]
