#!/bin/sh
# spectrum-render on one hour of 8 kHz 16-bit audio, this tree's beside
# another build's, run in turns: the time of each and their ratio, pair by
# pair, and the median ratio.
#   bench/render_speedup.sh OTHER_SPECTRUM_RENDER [PAIRS]
# The hour is the speech fixture repeated, made once in a temporary folder.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
other=$1
pairs=${2:-7}
ours="$here/build/bin/spectrum-render"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture="$here/tests/fixtures/speech_8k_s16le.raw"
# 57,600,000 bytes: 3600 s at 8000 samples of two bytes.
while [ "$(stat -c %s "$work/hour.raw" 2>/dev/null || echo 0)" -lt 57600000 ]; do
  cat "$fixture" >> "$work/hour.raw"
done
truncate -s 57600000 "$work/hour.raw"
seconds() {
  start=$(date +%s.%N)
  "$1" -q -o "$work/out-$2" "$work/hour.raw" > /dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {print b - a}'
}
ratios=""
i=0
while [ $i -lt "$pairs" ]; do
  a=$(seconds "$ours" ours)
  b=$(seconds "$other" other)
  r=$(awk -v a="$a" -v b="$b" 'BEGIN {print b / a}')
  printf 'ours %.2f s, other %.2f s, %.2f times faster\n' "$a" "$b" "$r"
  ratios="$ratios $r"
  i=$((i + 1))
done
echo "$ratios" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{r[NR] = $1} END {printf "median %.2f times faster (%.2f to %.2f over %d pairs)\n", r[int((NR + 1) / 2)], r[1], r[NR], NR}'
