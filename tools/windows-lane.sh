#!/bin/sh
# The Windows lane: builds the 64-bit and the 32-bit DLL with MinGW-w64,
# checks both export tables, then runs the same feed through the 64-bit DLL
# in real windows under Wine (on Xvfb at 24-bit depth) and through the Linux
# build in surface windows, and compares what reached the windows byte for
# byte. Needs the Linux build in build/ (tools/test.sh makes it first).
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

echo "-- the same feed on Linux and under Wine"
cmake --build "$root/build" --target linux_reference -j "$jobs" > /dev/null
dumps="$root/build-mingw-x86_64/differential"
rm -rf "$dumps"
mkdir -p "$dumps/linux" "$dumps/windows"
speech="$root/tests/fixtures/speech_8k_s16le.raw"
"$root/build/tests/linux_reference" "$speech" "$dumps/linux"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
# No prompts for the .NET and HTML runtimes when the prefix is made, and a
# bound on the whole run.
WINEPREFIX="$root/build-mingw-x86_64/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  timeout 600 xvfb-run -a -s "-screen 0 1024x768x24" "$wine" \
  "$root/build-mingw-x86_64/tests/windows/windows_host.exe" \
  "$root/build-mingw-x86_64/spectrum_analyzer.dll" "$speech" "$dumps/windows" 2> "$dumps/wine.log" ||
  { cat "$dumps/wine.log" >&2; echo "windows lane: the test host failed under Wine" >&2; exit 1; }
compared=0
failed=0
for linux in "$dumps"/linux/*.dump; do
  name=$(basename "$linux")
  cmp -s "$linux" "$dumps/windows/$name" || { echo "windows lane: $name differs between Linux and Wine" >&2; failed=1; }
  compared=$((compared + 1))
done
[ "$failed" = 0 ] || exit 1
[ "$compared" = 16 ] || { echo "windows lane: $compared dumps, not 16" >&2; exit 1; }
echo "windows lane: $compared client areas byte-identical between the Linux build and the DLL under Wine"
