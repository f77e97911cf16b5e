/*
 * Storage for the shared transform work area and the table behind PowerOfTwo.
 */
#include "dsp/fft_tables.h"

alignas(kFftWorkAlignment) FftComplex FftWorkBuffer[kFftCapacity];

// The leading 0 shifts every power up one: exponent 3 reads entry 4, 8.
const std::int32_t PowersOfTwo[32] = {
    0,         1,         2,         4,         8,          16,        32,        64,
    128,       256,       512,       1024,      2048,       4096,      8192,      16384,
    32768,     65536,     131072,    262144,    524288,     1048576,   2097152,   4194304,
    8388608,   16777216,  33554432,  67108864,  134217728,  268435456, 536870912, 1073741824,
};
