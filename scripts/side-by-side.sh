#!/usr/bin/env bash
# Runs the same commands with two builds of puzzles and vask and compares what they write: the
# standard output, the file written and the exit status, byte for byte. Run it before and after
# a change that must not change any output:
#
#   scripts/side-by-side.sh OLD_BIN_DIR NEW_BIN_DIR [TABLE_DIR]
#
# Each BIN_DIR holds a puzzles and a vask (a build tree). TABLE_DIR is where both keep their
# pattern tables (default: a scratch folder, so the first sample builds them once); the samples
# use it through --table-dir, so neither touches the user's cache. Standard error is left out:
# it holds timings. The JSON "time" key and the seconds of the "Clock:" line are left out for the
# same reason, and so are the JSON keys added after the ones the lines always had. Prints one
# line per command that differs and a summary; exits 1 when any differs.
#
# The cases marked "with --size 4x4" run the old build without --size and the new one with it
# (their commands' $S): 4x4 is the default size and must give exactly the bytes and statuses of
# no --size, whether or not the old build knows the option.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_BIN_DIR NEW_BIN_DIR [TABLE_DIR]" >&2
  exit 2
fi
old=$(cd "$1" && pwd) || exit 2
new=$(cd "$2" && pwd) || exit 2
for bin in "$old" "$new"; do
  for p in puzzles vask; do
    [ -x "$bin/$p" ] || { echo "$0: no $bin/$p" >&2; exit 2; }
  done
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/side-by-side.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT
tables=${3:-$scratch/tables}
mkdir -p "$tables" && tables=$(cd "$tables" && pwd) || exit 2  # the cases run in folders of their own

# One case: a name, then a shell command that uses $P (puzzles) and $V (vask) and writes what
# is to be compared into the current folder (Puzzles.dat, out, ...) or standard output; then
# the --size the new build is given as $S ("" for both builds in a plain case).
cases=()
add() { cases+=("$1"$'\t'"$2"$'\t'); }
# A case twice: plain, and with the new build given the size as $S (--size 4x4 unless told).
add_sized() {
  add "$1" "$2"
  cases+=("$1, with ${3:---size 4x4}"$'\t'"$2"$'\t'"${3:---size 4x4}")
}

board=9523ED74-1B8A6FC
for depth in 1 4 7 10 13; do
  add "puzzles --depth $depth" "\$P --depth $depth"
done
add "puzzles interactive, depth typed" "printf '6\n' | \$P"
add "puzzles interactive, no depth" "\$P < /dev/null"
add "vask BOARD" "\$V $board"
add "vask BOARD Level_N" "\$V 12345678-ABC9DEF Level_6"
add "vask bad board" "\$V 123456789ABCDEF"
add "vask < Puzzles.dat" "\$P --depth 5 >/dev/null 2>&1; \$V < Puzzles.dat"
add "vask FILE..." "\$P --depth 4 >/dev/null 2>&1; \$V Puzzles.dat - < Puzzles.dat"
for depth in 0 1 9 15; do
  add "puzzles --exact $depth" "\$P --exact $depth -q -o out"
done
for format in records lines json numbers; do
  add "--exact 12 --format $format" "\$P --exact 12 -q --format $format -o -"
done
add "--sample layer" "\$P --exact 20 --sample 50 --seed 3 -q -o out"
add "--sample layer, 1 thread" "\$P --exact 20 --sample 50 --seed 3 -q -j 1 -o out"
for depth in 30 40 50; do
  add "--sample rejection $depth" \
    "\$P --exact $depth --sample 20 --seed 1 -q --tables 5-5-5 --table-dir $tables --format lines -o -"
done
add "--sample rejection json" \
  "\$P --exact 45 --sample 5 --seed 9 -q --tables 5-5-5 --table-dir $tables --format json -o -"
add "--sample rejection, no tables" \
  "\$P --exact 36 --sample 10 --seed 2 -q --tables none --method rejection -o -"
add "vask --optimal BOARD" "\$V --optimal --tables 5-5-5 --table-dir $tables $board"
add "vask --optimal batch" \
  "\$P --depth 9 >/dev/null 2>&1; \$V --optimal -q --tables 5-5-5 --table-dir $tables Puzzles.dat"
for format in lines json numbers; do
  add "vask --optimal --format $format" \
    "\$P --depth 6 >/dev/null 2>&1; \$V --optimal -q --format $format --tables none Puzzles.dat"
done
add "vask --build-tables" "\$V --build-tables -q --tables 6-6-3 --table-dir $tables"
add "--sample on the tables it repays" \
  "\$P --exact 45 --sample 5 --seed 9 -q --table-dir $tables --format json -o -"
add "--sample on 6-6-3, 2 threads" \
  "\$P --exact 50 --sample 6 --seed 4 -q -j 2 --tables 6-6-3 --table-dir $tables --format json -o -"
add "--sample refused for its time" \
  "\$P --exact 60 --sample 50 --seed 1 -q --tables none --max-hours 0.001 -o out"
add "--sample larger than its layer" "\$P --exact 3 --sample 11 -q -o out"
add "--sample past 64 bits" "\$P --exact 30 --sample 99999999999999999999 -q -o out"
add "vask --optimal on its ladder" "\$V --optimal -j 4 --table-dir $tables D68CFE-AB7459132"
add "vask --optimal batch on its ladder" \
  "\$P --depth 9 >/dev/null 2>&1; \$V --optimal -q -j 3 --table-dir $tables --format json Puzzles.dat"

# 4x4 is the default size: each of these, the new build given --size 4x4 (before the other
# arguments, or as --size=4x4 after them), gives what the old one gives without it.
add_sized "puzzles interactive, depth typed" "printf '6\n' | \$P \$S"
add_sized "puzzles interactive, no depth" "\$P \$S < /dev/null"
add_sized "puzzles -- interactive" "printf '5\n' | \$P \$S --"
add_sized "puzzles --depth 7" "\$P \$S --depth 7"
add_sized "puzzles --exact 9" "\$P \$S --exact 9 -q -o out"
add_sized "--exact 12 --format json" "\$P --exact 12 -q --format json -o - \$S" "--size=4x4"
add_sized "--sample layer" "\$P \$S --exact 20 --sample 50 --seed 3 -q -o out"
add_sized "--sample rejection 40" \
  "\$P \$S --exact 40 --sample 5 --seed 1 -q --tables 5-5-5 --table-dir $tables --format lines -o -"
add_sized "--exact 81 refused" "\$P \$S --exact 81 -o out"
add_sized "puzzles -q alone refused" "\$P \$S -q"
add_sized "vask < Puzzles.dat" "\$P --depth 5 >/dev/null 2>&1; \$V \$S < Puzzles.dat"
add_sized "vask BOARD" "\$V \$S $board"
add_sized "vask --optimal BOARD" "\$V --optimal --tables 5-5-5 --table-dir $tables $board \$S" \
  "--size=4x4"

# The JSON "time" key and the statistics' "Clock:" measure the run, not the result. The JSON
# keys that follow the ones the lines always had (manhattan, bound) are new, not changed bytes:
# the lines are compared without them.
untimed() {
  sed -E 's/,"time":[0-9.e+-]+//g; s/,"manhattan":[0-9]+,"bound":[0-9]+\}$/}/;
    s/^Clock: [0-9.]+ $/Clock: (left out) /'
}

run_case() {  # bin_dir command out_dir size
  mkdir -p "$3"
  (cd "$3" && P="$1/puzzles" V="$1/vask" S="$4" bash -c "$2" > stdout 2> /dev/null; echo $? > status)
  for f in "$3"/*; do
    untimed < "$f" > "$f.cmp" && mv "$f.cmp" "$f"
  done
}

differ=0
n=0
for c in "${cases[@]}"; do
  IFS=$'\t' read -r name command size <<< "$c"
  n=$((n + 1))
  run_case "$old" "$command" "$scratch/$n/old" ""
  run_case "$new" "$command" "$scratch/$n/new" "$size"
  if ! diff -r -q "$scratch/$n/old" "$scratch/$n/new" > /dev/null; then
    echo "differs: $name ($(diff -r -q "$scratch/$n/old" "$scratch/$n/new" | head -1))"
    differ=$((differ + 1))
  fi
done
bytes=$(cat "$scratch"/*/new/* | wc -c)
echo "side by side: $n commands ($bytes bytes of output each), $differ differ"
[ "$differ" -eq 0 ]
