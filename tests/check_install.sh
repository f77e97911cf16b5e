#!/bin/sh
# Installs the built library into a scratch prefix and builds and runs the
# C hosts against it from a C-only project: through the CMake package
# (shared and static) and pkg-config, and with pkg-config --static against
# a copy of the prefix that holds the static library only.
set -eu
build_dir="$1"
source_dir="$2"
scratch="$build_dir/install-check"
rm -rf "$scratch"
cmake --install "$build_dir" --prefix "$scratch/prefix" > /dev/null
pcdir=$(dirname "$(find "$scratch/prefix" -name 'spectrum_analyzer.pc' | head -n 1)")
PKG_CONFIG_PATH="$pcdir" cmake -S "$source_dir/tests/install_consumer" -B "$scratch/consumer" \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" -DEXAMPLE_SOURCE="$source_dir/tests/library/host_example.c" \
  -DSETTINGS_SOURCE="$source_dir/tests/install_consumer/settings_host.c" > /dev/null
cmake --build "$scratch/consumer" > /dev/null
libdir=$(dirname "$(find "$scratch/prefix" -name 'libspectrum_analyzer.so' | head -n 1)")
for host in host_with_package host_with_pkg_config settings_with_package settings_with_pkg_config; do
  LD_LIBRARY_PATH="$libdir" "$scratch/consumer/$host" > /dev/null
done
"$scratch/consumer/settings_with_static_package" > /dev/null
if readelf -d "$scratch/consumer/settings_with_static_package" | grep -q 'libspectrum_analyzer'; then
  echo "the static CMake target linked the shared library" >&2
  exit 1
fi

# pkg-config --static from a plain C compiler line, with only the archive.
cp -r "$scratch/prefix" "$scratch/static-prefix"
find "$scratch/static-prefix" -name 'libspectrum_analyzer.so*' -exec rm -f {} +
static_pcdir=$(dirname "$(find "$scratch/static-prefix" -name 'spectrum_analyzer.pc' | head -n 1)")
# shellcheck disable=SC2046
cc -std=c99 -o "$scratch/settings_with_pkg_config_static" "$source_dir/tests/install_consumer/settings_host.c" \
  $(PKG_CONFIG_PATH="$static_pcdir" pkg-config --static --cflags --libs spectrum_analyzer)
"$scratch/settings_with_pkg_config_static"
