#!/usr/bin/env bash
# A crashing program must fail its run under the Wine wrapper, every time (the prefix's automatic
# debugger used to end some crashes with exit code 0), and a sound one must still pass.
#   crash_fails.sh WINE_RUN PREFIX PROGRAM
set -uo pipefail
wine_run=$1 prefix=$2 program=$3
out=$("$wine_run" "$prefix" "$program" 2>&1)
code=$?
if [ $code -ne 0 ] || [[ $out != *"no crash"* ]]; then
  echo "the sound run failed (exit code $code): $out"
  exit 1
fi
for run in 1 2 3 4 5; do
  out=$("$wine_run" "$prefix" "$program" crash 2>&1)
  code=$?
  if [ $code -eq 0 ] || [[ $out == *"no crash"* ]]; then
    echo "crash run $run passed (exit code $code): $out"
    exit 1
  fi
done
echo "five crashes, five failed runs"
