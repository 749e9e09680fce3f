#!/usr/bin/env bash
# Installs, through apt-get, the Debian packages one goal of this project needs, and only those
# of them that are missing. Usage: scripts/install-deps.sh GOAL, where GOAL is
#   run     build the programs: cmake make g++, and the libraries they link (CLI11, TBB)
#   test    run's, plus GoogleTest and the tools the end-to-end tests drive (tmux, prlimit and
#           script from util-linux, python3 for reading JSON)
#   check   test's (the sanitizers come with g++)
#   bench   run's, plus Google Benchmark
#   format  clang-format
#   ci      all of these, plus clang for the second compiler
set -euo pipefail

run=(cmake make g++ libcli11-dev libtbb-dev)
test=("${run[@]}" libgtest-dev tmux util-linux python3)
bench=("${run[@]}" libbenchmark-dev)
format=(clang-format)

case "${1:-}" in
  run) packages=("${run[@]}") ;;
  test | check) packages=("${test[@]}") ;;
  bench) packages=("${bench[@]}") ;;
  format) packages=("${format[@]}") ;;
  ci) packages=("${test[@]}" libbenchmark-dev clang-format clang) ;;
  *)
    echo "usage: $0 run|test|check|bench|format|ci" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
