// AVX behind a run-time check: whether the build may compile code for it,
// the attribute that marks such a function, and whether this processor
// runs it. Not on Windows: its compilers do not align the stack for
// spilled AVX registers.
#pragma once

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#define SPECTRUM_HAVE_AVX 1
#define SPECTRUM_AVX __attribute__((target("avx")))
#include <immintrin.h>

inline bool ProcessorHasAvx() {
  static const bool have = __builtin_cpu_supports("avx") != 0;
  return have;
}
#else
#define SPECTRUM_HAVE_AVX 0
#endif
