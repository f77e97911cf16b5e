#!/bin/sh
# The layers, lowest first: the library (platform with the public
# surface_window.h, dsp, drawing, analyzer and module with the public
# spectrum_analyzer.h), the media libraries (audio, then captures, RTP,
# SIP, the call model, and quality), and the programs (their shared code, then
# each program in its folder under apps/). A
# file may include only from its own layer or one below; the media code
# and the programs reach the library through its public headers only, and
# a program never includes another program's headers. Prints every include
# that breaks this and fails.
set -eu
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

rank_of_path() {
  case "$1" in
    platform/*|include/surface_window.h|surface_window.h) echo 0 ;;
    dsp/*) echo 1 ;;
    drawing/*) echo 2 ;;
    analyzer/*|module/*|include/spectrum_analyzer.h|spectrum_analyzer.h) echo 3 ;;
    media/audio/*) echo 4 ;;
    media/capture/*) echo 5 ;;
    media/rtp/*) echo 6 ;;
    media/sip/*) echo 7 ;;
    media/call/*) echo 8 ;;
    media/quality/*) echo 9 ;;
    apps/common/*) echo 10 ;;
    apps/spectrum-render/*|apps/spectrum-view/*) echo 11 ;;
    *) echo unknown ;;
  esac
}

# The program a path belongs to: its folder under apps/.
program_of() {
  rest=${1#apps/}
  echo "${rest%%/*}"
}

faults=0
checked=0
for file in $(find platform dsp drawing analyzer module include media apps -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) | sort); do
  own=$(rank_of_path "$file")
  for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
    checked=$((checked + 1))
    target=$(rank_of_path "$included")
    if [ "$target" = unknown ]; then
      echo "$file: includes \"$included\", which belongs to no layer" >&2
      faults=$((faults + 1))
    elif [ "$target" -gt "$own" ]; then
      echo "$file: includes \"$included\" from a higher layer" >&2
      faults=$((faults + 1))
    elif [ "$own" -ge 4 ] && [ "$target" -lt 4 ] && [ "$included" != spectrum_analyzer.h ] &&
         [ "$included" != surface_window.h ]; then
      echo "$file: includes the library's internal \"$included\"; media and programs use the public headers" >&2
      faults=$((faults + 1))
    elif [ "$own" = 11 ] && [ "$target" = 11 ] && [ "$(program_of "$included")" != "$(program_of "$file")" ]; then
      echo "$file: includes \"$included\", another program's header" >&2
      faults=$((faults + 1))
    fi
  done
done
if [ "$faults" -ne 0 ]; then
  echo "layers: $faults include(s) out of place" >&2
  exit 1
fi
echo "layers: $checked includes, each downward or within its layer"
