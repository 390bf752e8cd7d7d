#!/usr/bin/env bash
# Two PCs on one shop driving the program's screens through a long random
# sequence of ordinary actions (the suite runs a few fixed seeds of the same
# run). Prints each seed before its run; when a PC writes over rows another
# PC saved that its screen (as read from the screen) did not show, a refused
# or cancelled save stores something, a save does not store what the screen
# held, an import of time cards or staff stores other than its file and the
# stored rows call for, a restore leaves other than its backup held, an edit
# is refused without cause, or a box shows the engine's words or a table's
# internal name, it shrinks the sequence and prints the shortest failing one
# it found, then exits non-zero.
#
#   scripts/two_pc_search.sh [--server] [--seed N] [--steps N] [--rounds N] [--trace]
#
# --rounds N tries up to N sequences (seed, seed + 1, ...) until one fails
# (default 10); --server runs it on a throw-away PostgreSQL server instead of a folder;
# --trace prints every step of every run with what it changed.
# Needs a build in build/ (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
steps=1000
rounds=10
seed=
server=
while [[ $# -gt 0 ]]; do
  case "$1" in
    --server) server=1 ;;
    --seed) seed=$2; shift ;;
    --steps) steps=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --trace) export TWO_PC_TRACE=1 ;;
    *) echo "usage: $0 [--server] [--seed N] [--steps N] [--rounds N] [--trace]" >&2; exit 2 ;;
  esac
  shift
done
tests=build/tests/shiftplan/shiftplan_tests
[[ -x $tests ]] || { echo "no $tests: build first (scripts/build.sh)" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen TWO_PC_SEARCH_STEPS=$steps TWO_PC_SEARCH_ROUNDS=$rounds
[[ -n $seed ]] && export TWO_PC_SEARCH_SEED=$seed
if [[ -n $server ]]; then
  dir=$(mktemp -d)
  trap 'tests/support/pg_test_server.sh stop "$dir" >/dev/null' EXIT
  tests/support/pg_test_server.sh start "$dir" >/dev/null
  export BEROTRIM_TEST_SERVER=$dir
fi
"$tests" --gtest_filter=TwoPcSearch.FromARandomSeed --gtest_brief=1
