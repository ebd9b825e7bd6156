#!/usr/bin/env bash
# Whole-process start-up time: "Zembra book.zembra" from exec to the first
# section shown in the editor, ready to type, for the generated book of
# 500,000 words. The program is told to quit at that moment
# (ZEMBRA_QUIT_WHEN_SECTION_SHOWN=1), so the wall time of each run is the
# start-up; the median of the runs is reported.
#
#   bench/open_book_timing.sh [RUNS]       (default 9 runs)
#
# Builds Zembra and write_book in Release in build-bench/ (ZEMBRA_BENCH_DIR),
# runs on the offscreen platform with a library of its own in which the
# welcome slides were seen.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-9}"
build_dir="${ZEMBRA_BENCH_DIR:-build-bench}"
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEMBRA_BUILD_TESTS=OFF -DZEMBRA_BUILD_BENCH=ON
fi
cmake --build "$build_dir" --parallel "${ZEMBRA_BUILD_JOBS:-3}" --target Zembra write_book >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
book="$work/book.zembra"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build_dir/bench/write_book" "$book" 500000 --library-folder "$XDG_DATA_HOME/Zembra/Zembra"

export QT_QPA_PLATFORM=offscreen ZEMBRA_QUIT_WHEN_SECTION_SHOWN=1
times=()
for ((i = 1; i <= runs; i++)); do
  start=$(date +%s%N)
  "$build_dir/bin/Zembra" "$book" >/dev/null 2>&1
  end=$(date +%s%N)
  times+=($(((end - start) / 1000000)))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[$((runs / 2))]}
echo "runs (ms): ${times[*]}"
echo "median: ${median} ms"
