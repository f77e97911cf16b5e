#!/bin/sh
# The DLL exports exactly CreateSpectrumAnalyzer, DestroySpectrumAnalyzer,
# RefreshCreateSpectrumAnalyzer, UpdateSpectrumAnalyzer and
# GetSpectrumAnalyzerVersion as ordinals 1 to 5 under their plain names.
# With "callee-pops", also that each export returns with ret of its
# arguments' byte count (32-bit standard calling convention: 12, 4, 4, 16
# and 0, a plain ret).
#
# usage: check_dll_exports.sh OBJDUMP DLL [callee-pops]
set -eu
objdump="$1"
dll="$2"
mode="${3:-}"
fail() { echo "check_dll_exports: $dll: $*" >&2; exit 1; }

expected="1 CreateSpectrumAnalyzer
2 DestroySpectrumAnalyzer
3 RefreshCreateSpectrumAnalyzer
4 UpdateSpectrumAnalyzer
5 GetSpectrumAnalyzerVersion"
headers=$("$objdump" -p "$dll")
# "[   i] name": i is the ordinal less the base.
base=$(printf '%s\n' "$headers" | awk '/^Ordinal Base/ {print $3}')
[ "$base" = 1 ] || fail "ordinal base is '$base', not 1"
actual=$(printf '%s\n' "$headers" |
  awk '/\[Ordinal\/Name Pointer\] Table/ {on = 1; next} on && /^\s*$/ {on = 0} on {gsub(/[\[\]]/, " "); print $1 + 1, $2}' |
  sort -n)
[ "$actual" = "$expected" ] || fail "exports by name are
$actual"
addresses=$(printf '%s\n' "$headers" | awk '/Export Address Table/ && NF == 4 && $4 ~ /^[0-9a-f]+$/ {print $4; exit}')
[ "$((0x$addresses))" = 5 ] || fail "the export address table has $((0x$addresses)) entries, not 5"

if [ "$mode" = callee-pops ]; then
  listing=$("$objdump" -d --no-show-raw-insn "$dll")
  for pair in CreateSpectrumAnalyzer:12 DestroySpectrumAnalyzer:4 RefreshCreateSpectrumAnalyzer:4 UpdateSpectrumAnalyzer:16 GetSpectrumAnalyzerVersion:0; do
    name=${pair%%:*}
    bytes=${pair##*:}
    # Every ret of the function and of its out-of-line part.
    rets=$(printf '%s\n' "$listing" |
      awk -v f="<_$name@$bytes>:" -v g="<_$name@$bytes.cold>:" '
        /^[0-9a-f]+ </ {on = ($2 == f || $2 == g); next}
        on && /\tret/ {sub(/^.*\tret/, "ret"); print}')
    [ -n "$rets" ] || fail "no function _$name@$bytes, or it never returns"
    if [ "$bytes" = 0 ]; then wanted=ret; else wanted=$(printf 'ret    $0x%x' "$bytes"); fi
    printf '%s\n' "$rets" | while IFS= read -r ret; do
      [ "$(echo "$ret" | tr -s ' ')" = "$(echo "$wanted" | tr -s ' ')" ] || fail "$name returns with '$ret', not '$wanted'"
    done
  done
fi
echo "exports of $dll: ordinals 1 to 5 by plain name${mode:+, each popping its own arguments}"
