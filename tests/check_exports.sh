#!/bin/sh
# The shared library exports the four analyzer functions, the version call,
# the settings and observation calls, the software window system's host
# functions, the first names of those calls that were renamed, and the
# count of live window-system objects that its C tests check, and nothing
# else of ours.
set -eu
library="$1"
expected="CheckSpectrumAnalyzerSettingsSized
CopySurfaceWindowPixels
CountLiveSurfaceObjects
CreateSpectrumAnalyzer
CreateSpectrumAnalyzerWithSettings
CreateSpectrumAnalyzerWithSettingsSized
CreateSurfaceWindow
DestroySpectrumAnalyzer
DestroySurfaceWindow
ExpandCompandedSpectrumAnalyzerSample
FillSurfaceWindow
GetDefaultSpectrumAnalyzerSettingsSized
GetSpectrumAnalyzerBandCountLimit
GetSpectrumAnalyzerBands
GetSpectrumAnalyzerErrorString
GetSpectrumAnalyzerStatusSized
GetSpectrumAnalyzerVersion
GetSurfaceWindowPixels
RefreshCreateSpectrumAnalyzer
ResizeSurfaceWindow
SetTickCountSource
SpectrumAnalyzerBandCountLimit
SpectrumAnalyzerCheckSettings
SpectrumAnalyzerDefaultSettings
SpectrumAnalyzerErrorString
SpectrumAnalyzerExpandCompanded
SpectrumAnalyzerGetBands
SpectrumAnalyzerGetStatus
SurfaceWindowCopyPixels
SurfaceWindowPixels
UpdateSpectrumAnalyzer"
# Symbols the linker itself defines are not ours.
actual=$(nm -D --defined-only "$library" | awk '{print $3}' |
  grep -v -x -e '_init' -e '_fini' -e '_edata' -e '_end' -e '__bss_start' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ from the expected list:" >&2
  printf '%s\n' "$actual" > exports.actual
  printf '%s\n' "$expected" | diff - exports.actual >&2 || true
  rm -f exports.actual
  exit 1
fi
echo "exports: $(printf '%s\n' "$actual" | wc -l) symbols, as expected"
