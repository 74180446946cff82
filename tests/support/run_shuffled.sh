#!/bin/sh
# Runs a whole GoogleTest program with its tests in a shuffled order, so
# that a test which passes only after another, or fails only after
# another, shows itself.  Used by CTest as
#
#   run_shuffled.sh NAME COMMAND [ARG ...]
#
# where NAME is the CTest entry and COMMAND runs the program (the program
# itself, or the program under an environment and a display server); the
# seed options are added after the last ARG.
#
# The seed is MORPHODRILL_TEST_SEED when that is set, else a new one each
# run.  It is said before the run, and again after a failing one, with the
# command that runs the same order again.
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 NAME COMMAND [ARG ...]" >&2
  exit 2
fi
name=$1
shift

if [ -n "${MORPHODRILL_TEST_SEED:-}" ]; then
  seed=$MORPHODRILL_TEST_SEED
  case $seed in
    *[!0-9]*)
      echo "MORPHODRILL_TEST_SEED must be a number from 1 to 99999, not $seed" >&2
      exit 2
      ;;
  esac
  if [ "$seed" -lt 1 ] || [ "$seed" -gt 99999 ]; then
    echo "MORPHODRILL_TEST_SEED must be a number from 1 to 99999, not $seed" >&2
    exit 2
  fi
else
  # GoogleTest takes seeds from 1 to 99999 (0 would make it pick one).
  seed=$(($(od -An -N4 -tu4 /dev/urandom) % 99999 + 1))
fi

replay="MORPHODRILL_TEST_SEED=$seed ctest -R '^$name\$' --output-on-failure"
echo "$name: tests shuffled with seed $seed; in the build folder, $replay runs this order again."
status=0
"$@" --gtest_shuffle --gtest_random_seed="$seed" || status=$?
if [ "$status" -ne 0 ]; then
  echo "$name failed with the tests shuffled with seed $seed; in the build folder, $replay runs this order again."
fi
exit "$status"
