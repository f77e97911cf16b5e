// The E-model against the figures G.107 gives and those derived from it
// for G.711 under loss, and the Markov estimate of BurstR.
#include "media/quality/e_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(EModel, DefaultsRateNinetyThreePointTwo) {
  const EModelRating rating = RateTransmission(EModelInput());
  // G.107's worked default: Ro 94.77, Is 1.41, Id 0.15, R 93.2.
  EXPECT_NEAR(94.77, rating.ro, 0.01);
  EXPECT_NEAR(1.41, rating.is, 0.01);
  EXPECT_NEAR(0.15, rating.id, 0.01);
  EXPECT_EQ(0.0, rating.ieEff);
  EXPECT_NEAR(93.2, rating.r, 0.05);
  EXPECT_NEAR(4.41, MosFromRating(rating.r), 0.005);
}

TEST(EModel, G711UnderRandomLoss) {
  // R = 93.21 - Ie,eff with Ie,eff = 95 Ppl / (Ppl + Bpl): Bpl 25.1 with
  // concealment, 4.3 without (G.113 Appendix I).
  struct Case {
    bool concealment;
    double loss;
    double r;
    double mos;
  };
  for (const Case c : {Case{true, 0.0, 93.21, 4.41}, Case{true, 1.0, 89.57, 4.33}, Case{true, 5.0, 77.43, 3.92},
                       Case{false, 1.0, 75.28, 3.83}, Case{false, 5.0, 42.13, 2.17}}) {
    const CodecImpairment codec = c.concealment ? G711WithConcealment() : G711WithoutConcealment();
    const QualityEstimate q = EstimateQuality(codec, c.loss, 1.0, 0.0);
    EXPECT_NEAR(c.r, q.r, 0.01) << codec.name << " " << c.loss << " %";
    EXPECT_NEAR(c.mos, q.mos, 0.005) << codec.name << " " << c.loss << " %";
    EXPECT_EQ(q.r, q.randomR);
  }
  // Loss beyond the whole is the whole.
  const QualityEstimate all = EstimateQuality(G711WithConcealment(), 100.0, 1.0, 0.0);
  const QualityEstimate beyond = EstimateQuality(G711WithConcealment(), 150.0, 1.0, 0.0);
  EXPECT_EQ(100.0, beyond.lossPercent);
  EXPECT_EQ(all.r, beyond.r);
}

// The talker echo's sidetone corrections apply below an STMR of 9 dB and
// above 20 dB: at either bound the rating is the one just inside it. With
// an echo of 150 ms, which they correct.
TEST(EModel, SidetoneCorrectionsBeyondTheirBoundsOnly) {
  const auto rating = [](double stmr) {
    EModelInput input;
    input.echoDelayMs = 150.0;
    input.sidetoneMasking = stmr;
    return RateTransmission(input).r;
  };
  EXPECT_NEAR(rating(9.0 + 1e-9), rating(9.0), 1e-6);
  EXPECT_GT(std::abs(rating(9.0 - 1e-9) - rating(9.0)), 1e-3);
  EXPECT_NEAR(rating(20.0 - 1e-9), rating(20.0), 1e-6);
  EXPECT_GT(std::abs(rating(20.0 + 1e-9) - rating(20.0)), 1e-3);
}

TEST(EModel, MosAcrossTheScale) {
  struct Case {
    double r;
    double mos;
  };
  for (const Case c : {Case{-5.0, 1.0}, Case{0.0, 1.0}, Case{50.0, 2.575}, Case{70.0, 3.597}, Case{100.0, 4.5},
                       Case{120.0, 4.5}}) {
    EXPECT_NEAR(c.mos, MosFromRating(c.r), 0.0005) << c.r;
  }
}

TEST(EModel, DelayOnlyLowersTheRating) {
  EXPECT_EQ(0.0, AbsoluteDelayImpairment(100.0));
  // At 200 ms, X = 1: Idd = 25 (2^(1/6) - 3 (1 + 3^-6)^(1/6) + 2).
  EXPECT_NEAR(3.044, AbsoluteDelayImpairment(200.0), 0.001);
  double before = EstimateQuality(G711WithConcealment(), 1.0, 1.0, 0.0).r;
  for (double delay = 10.0; delay <= 600.0; delay += 10.0) {
    const double r = EstimateQuality(G711WithConcealment(), 1.0, 1.0, delay).r;
    EXPECT_LE(r, before) << delay;
    before = r;
  }
  EXPECT_LT(before, 60.0);
  EXPECT_DOUBLE_EQ(20.0 + 40.0 + 5.0, OneWayDelayMs(20.0, 40.0, 5.0));
  EXPECT_DOUBLE_EQ(20.0, OneWayDelayMs(20.0, -1.0, -5.0));  // no part below none
}

TEST(EModel, BurstyLossRatesWorseThanRandom) {
  for (const double loss : {1.0, 5.0, 10.0}) {
    const QualityEstimate bursty = EstimateQuality(G711WithConcealment(), loss, 3.0, 40.0);
    EXPECT_LT(bursty.r, bursty.randomR) << loss;
    EXPECT_LT(bursty.mos, bursty.randomMos) << loss;
    EXPECT_EQ(EstimateQuality(G711WithConcealment(), loss, 1.0, 40.0).r, bursty.randomR);
  }
  EXPECT_DOUBLE_EQ(25.1, G711WithConcealment().bpl);
  EXPECT_DOUBLE_EQ(4.3, G711WithoutConcealment().bpl);
}

TEST(EModel, BurstRatioOfALossPattern) {
  // 50 lost of 1000 in 10 runs: p = 10 / 950, q = 10 / 50.
  EXPECT_NEAR(1.0 / (10.0 / 950.0 + 0.2), BurstRatio(1000, 50, 10), 1e-12);
  EXPECT_EQ(1.0, BurstRatio(1000, 0, 0));
  EXPECT_EQ(1.0, BurstRatio(10, 10, 1));
  // Losses each on their own, every other packet: spread more evenly than
  // random.
  EXPECT_NEAR(0.5, BurstRatio(1000, 500, 500), 1e-12);
  // Independent losses of a fixed seed come out near 1.
  std::mt19937 random(11);
  std::bernoulli_distribution lose(0.05);
  std::uint64_t lost = 0;
  std::uint64_t bursts = 0;
  bool previous = false;
  for (int i = 0; i < 100000; ++i) {
    const bool now = lose(random);
    lost += now ? 1 : 0;
    bursts += now && !previous ? 1 : 0;
    previous = now;
  }
  EXPECT_NEAR(1.0, BurstRatio(100000, lost, bursts), 0.05);
}

}  // namespace
