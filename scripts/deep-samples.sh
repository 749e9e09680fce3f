#!/usr/bin/env bash
# Times the deep samples by rejection on every core and checks their boards: 10 boards at 76 and
# 100 at 74 (seed 5), each board then solved by vask --optimal against its tag, and the same 10
# boards at 74 on one thread and on all, for the speedup. Meant for an idle machine: it prints
# the load before and after each run, and what each run announced on its terminal.
#
#   scripts/deep-samples.sh BIN_DIR [OUT_DIR]
#
# BIN_DIR holds puzzles and vask (a build tree). The pattern tables come from the usual folder
# ($PUZZLES_TABLE_DIR, else the cache): the 7-8 tables are built there first when missing
# (about 13 s on 15 threads), outside the timed runs. OUT_DIR (default: a scratch folder) gets
# the boards. Needs script(1) for the announcements. Exits 1 when a board is not at its tag.
set -uo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 BIN_DIR [OUT_DIR]" >&2
  exit 2
fi
bin=$(cd "$1" && pwd) || exit 2
out=${2:-$(mktemp -d "${TMPDIR:-/tmp}/deep-samples.XXXXXX")}
mkdir -p "$out" || exit 2
cores=$(nproc)

"$bin/vask" --build-tables > /dev/null || exit 2

# One timed run: a name, then the arguments of puzzles; the boards go to $out/NAME.txt.
run() {
  local name=$1
  shift
  echo "== $name: puzzles $* (load $(cut -d' ' -f1-3 /proc/loadavg))"
  local start end
  start=$(date +%s.%N)
  script -qec "$bin/puzzles $* --format lines -o $out/$name.txt" /dev/null < /dev/null |
    tr '\r' '\n' | grep -E '^puzzles: |in [0-9:]+ *$' | tail -n 2
  end=$(date +%s.%N)
  wall=$(echo "$end - $start" | bc)
  echo "   wall $wall s (load after $(cut -d' ' -f1-3 /proc/loadavg))"
}

check() {  # name: every board at its tag
  local summary
  summary=$("$bin/vask" --optimal -q "$out/$1.txt" | tail -n 1)
  echo "   $1: $summary"
  case $summary in
    *" 0 closer, 0 farther"*) return 0 ;;
    *) return 1 ;;
  esac
}

status=0
run 76x10 --exact 76 --sample 10 --seed 5 --max-hours 0
check 76x10 || status=1
run 74x100 --exact 74 --sample 100 --seed 5 --max-hours 0
check 74x100 || status=1
run 74x10-all --exact 74 --sample 10 --seed 5 --max-hours 0 -j "$cores"
all=$wall
run 74x10-one --exact 74 --sample 10 --seed 5 --max-hours 0 -j 1
echo "   1 thread against $cores: $(echo "scale=2; $wall / $all" | bc) times as long"
cmp -s "$out/74x10-all.txt" "$out/74x10-one.txt" || { echo "   the two samples differ"; status=1; }
check 74x10-all || status=1
echo "boards in $out"
exit $status
