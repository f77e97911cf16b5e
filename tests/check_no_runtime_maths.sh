#!/bin/sh
# The library calls none of the C runtime's transcendental functions (whose
# last bits differ from one runtime to another): its logarithm and twiddle
# factors are its own. sqrt, which IEEE 754 rounds exactly, may stay.
set -eu
library="$1"
found=$(nm -u "$library" | awk '{print $2}' | sed 's/@.*//' |
  grep -x -E '(log|logf|logl|log1p|log2|log10|exp|expf|pow|sin|sinf|cos|cosf|sincos|tan|atan|atan2)' || true)
if [ -n "$found" ]; then
  echo "the library calls the C runtime's $(echo "$found" | tr '\n' ' ')" >&2
  exit 1
fi
echo "no transcendental function of the C runtime in $(basename "$library")"
