#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given time,
# one after another, on one core.
#
#   scripts/fuzz.sh SECONDS [TARGET...]     targets: config map pictures link startup replay stream exchange meeting seal
#
# Each run starts from the checked-in seed and regression corpora
# (tests/fuzz/corpus, tests/fuzz/regressions) and keeps what it finds in
# build-fuzz/work/TARGET; an input that fails is written to
# build-fuzz/findings/TARGET/. Once mended, add it to the regression corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(config map pictures link startup replay stream exchange meeting seal)
fi

scripts/ensure-packages.sh clang cmake ninja-build libbenchmark-dev
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DKX_FUZZ=ON -DKX_SANITIZE=ON -DKX_WITH_SDL=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/kx-fuzz-}"

status=0
for target in "${targets[@]}"; do
    work=build-fuzz/work/$target
    findings=build-fuzz/findings/$target
    mkdir -p "$work" "$findings"
    echo "== $target: $seconds s"
    corpora=(tests/fuzz/corpus/"$target")
    [ -d tests/fuzz/regressions/"$target" ] && corpora+=(tests/fuzz/regressions/"$target")
    nice build-fuzz/tests/fuzz/kx-fuzz-"$target" "$work" "${corpora[@]}" -max_total_time="$seconds" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$findings/" 2>&1 |
        tee build-fuzz/"$target".log | grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::|ERROR|SUMMARY' || true
    if ls "$findings"/* >/dev/null 2>&1; then
        echo "$target: findings in $findings" >&2
        status=1
    fi
done
exit $status
