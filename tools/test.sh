#!/bin/sh
# The whole test run on a fresh machine: installs what is missing, then
# builds and tests twice, once with g++ and once with clang under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, and last
# runs the Windows lane (the DLLs built with MinGW-w64, checked under Wine).
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64 xvfb xauth
jobs=$(nproc)

echo "== g++, warnings as errors"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPECTRUM_ANALYZER_WERROR=ON > /dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== clang, address and undefined-behaviour sanitizers"
CC=clang CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug \
  -DSPECTRUM_ANALYZER_WERROR=ON -DSPECTRUM_ANALYZER_SANITIZE=address,undefined > /dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== Windows DLLs, and the 64-bit one under Wine"
tools/windows-lane.sh
