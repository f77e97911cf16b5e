// A complex value of the FFT: real part first, then imaginary part.
#pragma once

struct FftComplex {
  double re;
  double im;
};
