// A leg's listening quality as the E-model estimates it.
#pragma once

// One leg's estimate: the rating with the loss as observed and, beside it,
// with the same loss taken as random.
struct QualityEstimate {
  double lossPercent = 0.0;
  double burstRatio = 1.0;
  double delayMs = 0.0;  // Ta
  double r = 0.0;
  double mos = 0.0;
  double randomR = 0.0;  // BurstR = 1
  double randomMos = 0.0;
};
