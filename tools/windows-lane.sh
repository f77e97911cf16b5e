#!/bin/sh
# The Windows lane: builds the 64-bit and the 32-bit DLL with MinGW-w64,
# checks both export tables, runs the analysis core of 100,000 frames in
# both Windows builds under 64-bit and 32-bit Wine and in the Linux build
# and requires bit-identical numbers, then runs the same picture feed
# through both DLLs in real windows under Wine (on Xvfb at 24-bit depth)
# and through the Linux build in surface windows, and compares what reached
# the windows byte for byte. Needs the Linux build in build/ (tools/test.sh
# makes it first).
#
# On a kernel that cannot run 32-bit programs, 32-bit Wine cannot start:
# the lane then says so, still builds the 32-bit DLL and checks its export
# table and its imports, and skips its runs under Wine. A run that printed
# nothing, or stopped early, is reported as not run, never as a difference.
#
# WINDOWS_LANE_32BIT_PROBE is the 32-bit program run (with --version) to
# learn whether the kernel runs 32-bit programs, /lib/ld-linux.so.2 unless
# set. For testing the lane itself, a program that fails here (an ELF file
# of another machine, or /bin/false) takes it down the path of such a
# kernel.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs=$(nproc)
fail() {
  echo "windows lane: $*" >&2
  exit 1
}

for arch in x86_64 i686; do
  echo "-- $arch DLL"
  cmake -S "$root" -B "$root/build-mingw-$arch" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPECTRUM_ANALYZER_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$arch.cmake" > /dev/null
  cmake --build "$root/build-mingw-$arch" -j "$jobs" > /dev/null
  pops=""
  [ "$arch" = i686 ] && pops=callee-pops
  sh "$root/tests/windows/check_dll_exports.sh" "$arch-w64-mingw32-objdump" \
    "$root/build-mingw-$arch/spectrum_analyzer.dll" $pops
done

echo "-- the widths of program this machine runs"
probe="${WINDOWS_LANE_32BIT_PROBE:-/lib/ld-linux.so.2}"
widths="x86_64 i686"
skipped=""
[ -e "$probe" ] || fail "no 32-bit loader ($probe); tools/install-deps.sh installs it with wine32:i386"
status=0
why=$("$probe" --version 2>&1 > /dev/null) || status=$?
if [ "$status" != 0 ]; then
  widths="x86_64"
  skipped="32-bit programs cannot run on this kernel"
  why=$(printf '%s' "$why" | tail -n 1)
  echo "windows lane: $skipped ($probe: ${why:+${why##*: }, }status $status):" \
    "the i686 DLL's runs under Wine are skipped"
fi

# No prompts for the .NET and HTML runtimes when a prefix is made; a prefix
# of each width; a bound on every run.
wine_loader() {  # arch
  if [ "$1" = x86_64 ]; then
    command -v wine64 || echo /usr/lib/wine/wine64
  else
    command -v wine || echo /usr/lib/wine/wine
  fi
}
run_wine() {  # arch, program, arguments...
  arch="$1"
  shift
  WINEPREFIX="$root/build-mingw-$arch/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    timeout 600 "$root/tools/with-display.sh" "$(wine_loader "$arch")" "$@"
}
# Wine of each width must run the smallest program before its results
# mean anything.
for arch in $widths; do
  loader=$(wine_loader "$arch")
  [ -x "$loader" ] || fail "no $arch Wine ($loader); tools/install-deps.sh installs wine64 and wine32:i386"
  out="$root/build-mingw-$arch/wine_probe"
  status=0
  run_wine "$arch" "$root/build-mingw-$arch/tests/windows/wine_probe.exe" > "$out.txt" 2> "$out.log" || status=$?
  printed=$(tr -d '\r' < "$out.txt")
  wanted=64-bit
  [ "$arch" = i686 ] && wanted=32-bit
  if [ "$status" != 0 ] || [ "$printed" != "$wanted" ]; then
    cat "$out.log" >&2
    fail "$arch Wine ($loader) does not run the smallest $wanted program (status $status, printed '$printed')"
  fi
  echo "windows lane: $arch Wine runs a $wanted program"
done

echo "-- the analysis core's numbers on Linux and in the DLL builds under Wine"
cmake --build "$root/build" --target linux_reference numeric_feed -j "$jobs" > /dev/null
numbers="$root/build-mingw-x86_64/numbers"
rm -rf "$numbers" && mkdir -p "$numbers"
linux="$numbers/linux.txt"
"$root/build/tests/numeric_feed" > "$linux" || fail "the Linux build's numeric feed failed"
[ -s "$linux" ] || fail "the Linux build's numeric feed printed nothing"
# Holds one build's numbers against the Linux build's; a run that printed
# nothing or stopped early is not a difference.
compare_numbers() {  # arch, the run's exit status
  output="$numbers/$1.txt"
  wanted=$(wc -l < "$linux")
  got=$(wc -l < "$output")
  # The first line of those both have that differs, if any.
  first=$(awk 'NR == FNR {line[FNR] = $0; n = FNR; next} FNR <= n && line[FNR] != $0 {print FNR; exit}' \
    "$linux" "$output")
  if [ "$got" = 0 ]; then
    cat "$numbers/$1.log" >&2
    fail "$1: the numeric feed printed no numbers under Wine (status $2): it did not run, nothing was compared"
  fi
  if [ "$2" != 0 ] || [ "$got" -lt "$wanted" ]; then
    cat "$numbers/$1.log" >&2
    if [ -n "$first" ]; then
      so_far="line $first of those differs from the Linux build's"
    else
      so_far="those match the Linux build's"
    fi
    fail "$1: the numeric feed did not run to the end under Wine (status $2, $got of $wanted lines; $so_far)"
  fi
  if [ -n "$first" ] || [ "$got" != "$wanted" ]; then
    diff "$linux" "$output" | head -n 10 >&2
    fail "the $1 build's numbers differ from the Linux build's (first at line ${first:-$((wanted + 1))})"
  fi
}
for arch in $widths; do
  status=0
  run_wine "$arch" "$root/build-mingw-$arch/tests/windows/numeric_feed.exe" > "$numbers/$arch.raw" \
    2> "$numbers/$arch.log" || status=$?
  tr -d '\r' < "$numbers/$arch.raw" > "$numbers/$arch.txt"
  compare_numbers "$arch" "$status"
  echo "windows lane: $arch: $(tail -n 1 "$numbers/$arch.txt"), bit-identical to the Linux build"
done

echo "-- the same feed on Linux and through the DLLs under Wine"
dumps="$root/build-mingw-x86_64/differential"
rm -rf "$dumps"
mkdir -p "$dumps/linux"
speech="$root/tests/fixtures/speech_8k_s16le.raw"
"$root/build/tests/linux_reference" "$speech" "$dumps/linux" || fail "the Linux side of the feed failed"
written=$(find "$dumps/linux" -name '*.dump' -size +0 | wc -l)
[ "$written" = 24 ] || fail "the Linux side of the feed wrote $written dumps, not 24"
for arch in $widths; do
  mkdir -p "$dumps/$arch"
  status=0
  run_wine "$arch" "$root/build-mingw-$arch/tests/windows/windows_host.exe" \
    "$root/build-mingw-$arch/spectrum_analyzer.dll" "$speech" "$dumps/$arch" 2> "$dumps/$arch.log" || status=$?
  [ "$status" = 0 ] || { cat "$dumps/$arch.log" >&2; fail "the $arch test host failed under Wine (status $status)"; }
  [ -n "$(find "$dumps/$arch" -name '*.dump' -size +0)" ] ||
    { cat "$dumps/$arch.log" >&2; fail "the $arch test host wrote no dumps under Wine: nothing was compared"; }
  missing=0
  differing=0
  for linux_dump in "$dumps"/linux/*.dump; do
    name=$(basename "$linux_dump")
    if [ ! -s "$dumps/$arch/$name" ]; then
      echo "windows lane: $arch: $name was not written under Wine, so not compared" >&2
      missing=$((missing + 1))
    elif ! cmp -s "$linux_dump" "$dumps/$arch/$name"; then
      echo "windows lane: $arch: $name differs from Linux" >&2
      differing=$((differing + 1))
    fi
  done
  if [ "$missing" != 0 ] || [ "$differing" != 0 ]; then
    fail "$arch: of $written client areas, $missing not written under Wine and $differing differing from Linux"
  fi
  echo "windows lane: $arch: $written client areas byte-identical between the Linux build and the DLL under Wine"
done

echo "-- no logarithm, sine or cosine of the C runtime in either DLL"
for arch in x86_64 i686; do
  dll="$root/build-mingw-$arch/spectrum_analyzer.dll"
  if "$arch-w64-mingw32-objdump" -p "$dll" | grep -E '^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+(log|sin|cos)$' ||
     "$arch-w64-mingw32-nm" "$dll" 2>/dev/null | grep -E ' [Tt] _?(log|sin|cos|sincos)$'; then
    fail "the $arch DLL imports or links the C runtime's log, sin or cos"
  fi
done
echo "windows lane: neither DLL imports or links log, sin or cos"

if [ -n "$skipped" ]; then
  echo "windows lane: passed for x86_64; the i686 DLL was built and its exports and imports checked," \
    "but not run: $skipped"
fi
