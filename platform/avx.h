// AVX and AVX2 behind a run-time check: whether the build may compile code
// for them, the attributes that mark such functions, and whether this
// processor runs them. Not on Windows: its compilers do not align the stack for
// spilled AVX registers.
#pragma once

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#define SPECTRUM_HAVE_AVX 1
#define SPECTRUM_AVX __attribute__((target("avx")))
#define SPECTRUM_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>

inline bool ProcessorHasAvx() {
  static const bool have = __builtin_cpu_supports("avx") != 0;
  return have;
}

inline bool ProcessorHasAvx2() {
  static const bool have = __builtin_cpu_supports("avx2") != 0;
  return have;
}
#else
#define SPECTRUM_HAVE_AVX 0
#endif
