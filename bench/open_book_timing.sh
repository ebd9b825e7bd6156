#!/usr/bin/env bash
# Whole-process start-up time: "Zembra book.zembra" from exec to the first
# section shown in the editor, ready to type, for a generated book (500,000
# words unless told otherwise). The program is told to quit at that moment
# (ZEMBRA_QUIT_WHEN_SECTION_SHOWN=1) and to print the times of its start
# phases (ZEMBRA_START_TIMING=1); each run gives the time from the process's
# start to the first section shown, and the wall time of the whole process,
# its quitting included. The medians of the runs and the median of every
# phase are reported.
#
#   bench/open_book_timing.sh [RUNS] [WORDS]     (default 9 runs, 500000 words)
#
# Builds Zembra and write_book in Release in build-bench/ (ZEMBRA_BENCH_DIR),
# runs on the offscreen platform with a library of its own in which the
# welcome slides were seen. The machine's load average is printed with the
# figures: on a busy machine every phase takes longer.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-9}"
words="${2:-500000}"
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
"$build_dir/bench/write_book" "$book" "$words" --library-folder "$XDG_DATA_HOME/Zembra/Zembra"

export QT_QPA_PLATFORM=offscreen ZEMBRA_QUIT_WHEN_SECTION_SHOWN=1 ZEMBRA_START_TIMING=1
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
walls=()
shown=()
: >"$work/phases"
for ((i = 1; i <= runs; i++)); do
  start=$(date +%s%N)
  "$build_dir/bin/Zembra" "$book" 2>"$work/run" >/dev/null
  end=$(date +%s%N)
  walls+=($(((end - start) / 1000000)))
  grep '^zembra start:' "$work/run" >>"$work/phases" || true
  shown+=($(awk '/first section shown/ { printf "%d", $3 }' "$work/run"))
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "phases (median of the runs: ms since the process started, ms of the phase):"
awk '{
  phase = $0; sub(/^[^)]*\)  /, "", phase)
  step = $0; sub(/^[^(]*\(\+ */, "", step); sub(/\).*/, "", step)
  if (!(phase in count)) order[++n] = phase
  at[phase, ++count[phase]] = $3; took[phase, count[phase]] = step
} END {
  for (i = 1; i <= n; i++) {
    p = order[i]; c = count[p]
    for (j = 1; j <= c; j++) { a[j] = at[p, j]; b[j] = took[p, j] }
    asort_n(a, c); asort_n(b, c)
    printf "  %8.1f  %+8.1f  %s\n", a[int((c + 1) / 2)], b[int((c + 1) / 2)], p
  }
}
function asort_n(v, c,   i, j, t) {
  for (i = 2; i <= c; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
}' "$work/phases"
echo "first section shown (ms since the process started): ${shown[*]}"
echo "median: $(median "${shown[@]}") ms"
echo "whole process, quitting included (ms): ${walls[*]}"
echo "median: $(median "${walls[@]}") ms"
