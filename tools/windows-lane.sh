#!/bin/sh
# The Windows lane: builds the 64-bit and the 32-bit DLL with MinGW-w64,
# checks both export tables, runs the analysis core of 100,000 frames in
# both Windows builds under 64-bit and 32-bit Wine and in the Linux build
# and requires bit-identical numbers, then runs the same picture feed
# through both DLLs in real windows under Wine (on Xvfb at 24-bit depth)
# and through the Linux build in surface windows, and compares what reached
# the windows byte for byte. Needs the Linux build in build/ (tools/test.sh
# makes it first).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs=$(nproc)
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

echo "-- the analysis core's numbers on Linux and in both DLL builds under Wine"
cmake --build "$root/build" --target linux_reference numeric_feed -j "$jobs" > /dev/null
# No prompts for the .NET and HTML runtimes when a prefix is made; a prefix
# of each width; a bound on every run.
run_wine() {  # arch, program, arguments...
  arch="$1"
  shift
  if [ "$arch" = x86_64 ]; then loader=$(command -v wine64 || echo /usr/lib/wine/wine64); else loader=$(command -v wine || echo /usr/lib/wine/wine); fi
  WINEPREFIX="$root/build-mingw-$arch/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    timeout 600 "$root/tools/with-display.sh" "$loader" "$@"
}
numbers="$root/build-mingw-x86_64/numbers"
rm -rf "$numbers" && mkdir -p "$numbers"
"$root/build/tests/numeric_feed" > "$numbers/linux.txt"
for arch in x86_64 i686; do
  run_wine "$arch" "$root/build-mingw-$arch/tests/windows/numeric_feed.exe" 2> "$numbers/$arch.log" |
    tr -d '\r' > "$numbers/$arch.txt" || true
  if ! cmp -s "$numbers/linux.txt" "$numbers/$arch.txt"; then
    diff "$numbers/linux.txt" "$numbers/$arch.txt" | head -n 10 >&2
    cat "$numbers/$arch.log" >&2
    echo "windows lane: the $arch build's numbers differ from the Linux build's" >&2
    exit 1
  fi
  echo "windows lane: $arch: $(tail -n 1 "$numbers/$arch.txt"), bit-identical to the Linux build"
done

echo "-- the same feed on Linux and through both DLLs under Wine"
dumps="$root/build-mingw-x86_64/differential"
rm -rf "$dumps"
mkdir -p "$dumps/linux"
speech="$root/tests/fixtures/speech_8k_s16le.raw"
"$root/build/tests/linux_reference" "$speech" "$dumps/linux"
for arch in x86_64 i686; do
  mkdir -p "$dumps/$arch"
  run_wine "$arch" "$root/build-mingw-$arch/tests/windows/windows_host.exe" \
    "$root/build-mingw-$arch/spectrum_analyzer.dll" "$speech" "$dumps/$arch" 2> "$dumps/$arch.log" ||
    { cat "$dumps/$arch.log" >&2; echo "windows lane: the $arch test host failed under Wine" >&2; exit 1; }
  compared=0
  failed=0
  for linux in "$dumps"/linux/*.dump; do
    name=$(basename "$linux")
    cmp -s "$linux" "$dumps/$arch/$name" || { echo "windows lane: $arch: $name differs from Linux" >&2; failed=1; }
    compared=$((compared + 1))
  done
  [ "$failed" = 0 ] || exit 1
  [ "$compared" = 24 ] || { echo "windows lane: $compared dumps, not 24" >&2; exit 1; }
  echo "windows lane: $arch: $compared client areas byte-identical between the Linux build and the DLL under Wine"
done

echo "-- no logarithm, sine or cosine of the C runtime in either DLL"
for arch in x86_64 i686; do
  dll="$root/build-mingw-$arch/spectrum_analyzer.dll"
  if "$arch-w64-mingw32-objdump" -p "$dll" | grep -E '^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+(log|sin|cos)$' ||
     "$arch-w64-mingw32-nm" "$dll" 2>/dev/null | grep -E ' [Tt] _?(log|sin|cos|sincos)$'; then
    echo "windows lane: the $arch DLL imports or links the C runtime's log, sin or cos" >&2
    exit 1
  fi
done
echo "windows lane: neither DLL imports or links log, sin or cos"
