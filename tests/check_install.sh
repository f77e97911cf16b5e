#!/bin/sh
# Installs the built library into a scratch prefix and builds and runs the
# C host example against it, through the CMake package and pkg-config.
set -eu
build_dir="$1"
source_dir="$2"
scratch="$build_dir/install-check"
rm -rf "$scratch"
cmake --install "$build_dir" --prefix "$scratch/prefix" > /dev/null
PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig:$scratch/prefix/lib/x86_64-linux-gnu/pkgconfig" \
  cmake -S "$source_dir/tests/install_consumer" -B "$scratch/consumer" \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" -DEXAMPLE_SOURCE="$source_dir/tests/host_example.c" > /dev/null
cmake --build "$scratch/consumer" > /dev/null
libdir=$(dirname "$(find "$scratch/prefix" -name 'libspectrum_analyzer.so' | head -n 1)")
LD_LIBRARY_PATH="$libdir" "$scratch/consumer/host_with_package"
LD_LIBRARY_PATH="$libdir" "$scratch/consumer/host_with_pkg_config"
