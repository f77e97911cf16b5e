// Sample intake: both byte forms, odd and negative lengths, frames cut
// across block boundaries, and the companding table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "support/analyzer_fixture.h"

namespace {

using testing_support::AnalyzerTest;

// Feeds blocks of bytes to one analyzer and reads its sample buffer, fill count, markers and trace
// colour straight from its fields. SetUp creates the analyzer, Feed passes a block through the
// public update call, and Buffered returns the samples still waiting for their frame to fill. The
// count is also the next write position: it returns to zero when a frame of 512 is complete, while
// the old samples stay until overwritten. The last tests leave the analyzer aside and compare the
// companding table with its expected shape and with a formula.
class SampleIntake : public AnalyzerTest {
 protected:
  void SetUp() override {
    AnalyzerTest::SetUp();
    MakeWindows(12, 8, 12, 8);
    // A fatal failure in SetUp keeps the test body from running, so Feed and Buffered can use
    // analyzer_ without a null check.
    ASSERT_NE(nullptr, Create());
  }
  void Feed(const std::vector<std::uint8_t>& block, int companded) {
    UpdateSpectrumAnalyzer(analyzer_, block.data(), static_cast<std::int32_t>(block.size()), companded);
  }
  std::vector<std::int16_t> Buffered() const {
    return std::vector<std::int16_t>(analyzer_->samples, analyzer_->samples + analyzer_->sampleCount);
  }
};

// A companded block whose byte i is (first + i) mod 256.
std::vector<std::uint8_t> CountingBytes(int length, int first = 0) {
  std::vector<std::uint8_t> block(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    // The wrap lets a second block carry on the stream of a first: a start of 700 gives 188, the
    // byte that follows 700 counted ones.
    block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((first + i) % 256);
  }
  return block;
}

TEST_F(SampleIntake, SixteenBitPairsAreLittleEndianSigned) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::vector<std::int16_t> samples;
  };
  const Case cases[] = {
      {{0x00, 0x80}, {-32768}},
      {{0xFF, 0x7F}, {32767}},
      {{0xFF, 0xFF}, {-1}},
      {{0x34, 0x12, 0x01, 0x00}, {0x1234, 1}},
      {{0x01}, {}},                  // a lone byte is no sample
      {{0x02, 0x01, 0x77}, {0x0102}},  // the last odd byte is ignored
  };
  for (const Case& c : cases) {
    // Sends the next case back to the head of the buffer, so Buffered returns that case's samples
    // alone.
    analyzer_->sampleCount = 0;
    Feed(c.bytes, 0);
    EXPECT_EQ(c.samples, Buffered()) << "from " << c.bytes.size() << " bytes";
  }
}

TEST_F(SampleIntake, SixteenBitSamplesNeedNoAlignment) {
  const std::uint8_t bytes[] = {0xAA, 0x00, 0x80, 0xFF, 0x7F};
  // Starting one byte in gives a pointer that need not suit a 16-bit read, and the 0xAA in front
  // would spoil the first sample if it were read.
  UpdateSpectrumAnalyzer(analyzer_, bytes + 1, 4, 0);
  EXPECT_EQ((std::vector<std::int16_t>{-32768, 32767}), Buffered());
}

TEST_F(SampleIntake, CompandedBytesExpandThroughTheTable) {
  Feed({0x00, 0x7F, 0x80, 0xFF, 0x01, 0x81}, 1);
  EXPECT_EQ((std::vector<std::int16_t>{-32256, 0, 32256, 0, -31228, 31228}), Buffered());
}

TEST_F(SampleIntake, EmptyNegativeAndNullBlocksAddNothing) {
  // Two samples go in first, so that a rejected block which cleared the count would be noticed
  // too.
  Feed({0x10, 0x20}, 1);
  const std::uint8_t bytes[4] = {1, 2, 3, 4};
  for (int companded : {0, 1}) {
    // The last length is the smallest 32-bit value, spelt as a subtraction because 2147483648 does
    // not fit an int.
    for (std::int32_t length : {0, -1, -3, -2147483647 - 1}) {
      UpdateSpectrumAnalyzer(analyzer_, bytes, length, companded);
    }
    UpdateSpectrumAnalyzer(analyzer_, nullptr, 4, companded);
    UpdateSpectrumAnalyzer(analyzer_, nullptr, 1 << 30, companded);
  }
  EXPECT_EQ(2, analyzer_->sampleCount);
}

TEST_F(SampleIntake, FramesAreCutFromTheStreamWhateverTheBlocks) {
  // 700 bytes: one frame after byte 512, 188 samples left over.
  Feed(CountingBytes(700), 1);
  ASSERT_EQ(188, analyzer_->sampleCount);
  for (int i = 0; i < 512; ++i) {
    // The head of the buffer is the new frame, the rest still the old one.
    const int byte = i < 188 ? 512 + i : i;
    ASSERT_EQ(MuLawTable[byte % 256], analyzer_->samples[i]) << "position " << i;
  }
  // 400 more: the next frame completes after 324 of them, 76 are left.
  Feed(CountingBytes(400, 700), 1);
  // 188 waiting and 400 new make 588, which is one frame of 512 and 76 over.
  ASSERT_EQ(76, analyzer_->sampleCount);
  for (int i = 0; i < 76; ++i) {
    ASSERT_EQ(MuLawTable[(1024 + i) % 256], analyzer_->samples[i]);
  }
}

TEST_F(SampleIntake, WholeFramesLeaveTheBufferEmpty) {
  Feed(CountingBytes(1024), 1);
  EXPECT_EQ(0, analyzer_->sampleCount);
  // 3072 bytes are 1536 samples, exactly three frames.
  Feed(std::vector<std::uint8_t>(2 * 1536, 0x11), 0);
  EXPECT_EQ(0, analyzer_->sampleCount);
}

TEST_F(SampleIntake, BothFormsShareOneFrameAndMarkEverySampleWithOne) {
  Feed(CountingBytes(300), 1);
  Feed(std::vector<std::uint8_t>(2 * 250, 0x01), 0);  // 212 complete the frame, 38 remain
  // 300 companded samples and 212 of the 250 pairs make 512. The other 38 overwrite the head of
  // the buffer, so position 0 holds a pair while 299 still holds the last companded byte.
  ASSERT_EQ(38, analyzer_->sampleCount);
  EXPECT_EQ(0x0101, analyzer_->samples[0]);
  EXPECT_EQ(MuLawTable[299 % 256], analyzer_->samples[299]);
  EXPECT_EQ(0x0101, analyzer_->samples[300]);
  for (int i = 0; i < 512; ++i) {
    ASSERT_EQ(1, analyzer_->sampleFlags[i]) << "position " << i;
  }
}

TEST_F(SampleIntake, SingleSamplesFillTheFrameAsBlocksDo) {
  for (int i = 0; i < 511; ++i) {
    analyzer_->AddSample(static_cast<std::int16_t>(i), 0);
  }
  EXPECT_EQ(511, analyzer_->sampleCount);
  EXPECT_EQ(0, analyzer_->sampleFlags[510]);
  analyzer_->AddSample(-5, 1);
  EXPECT_EQ(0, analyzer_->sampleCount);
  // Completing the frame resets the count but does not clear the buffer, so the last sample can
  // still be read.
  EXPECT_EQ(-5, analyzer_->samples[511]);
  EXPECT_EQ(0xFF0000u, analyzer_->levelColor) << "the last sample's marker chose the colour";
  analyzer_->AddSample(7, 0);
  // The unmarked sample before these 511 marked ones does not change the colour, since the marker
  // of the frame's last sample decides.
  analyzer_->FeedSamples(std::vector<std::uint8_t>(511, 0x80).data(), 511, 1);
  EXPECT_EQ(0, analyzer_->sampleCount);
  EXPECT_EQ(0xFF0000u, analyzer_->levelColor);
  for (int i = 0; i < 511; ++i) {
    analyzer_->AddSample(1, 1);
  }
  analyzer_->AddSample(1, 0);
  EXPECT_EQ(0x00FF00u, analyzer_->levelColor) << "an unmarked last sample makes the trace green";
}

TEST_F(SampleIntake, AnAnalyzerWithoutBuffersIgnoresEveryBlock) {
  SpectrumAnalyzer inert;
  inert.Configure(spectrumWindow_, levelWindow_, 0, 0, 0, 1, 0, 0, 50, 1);
  ASSERT_EQ(nullptr, inert.samples);
  const std::vector<std::uint8_t> block(5000, 0x42);
  // 5000 companded bytes would run through nine frames, so a missing check for the absent buffer
  // would write through null.
  inert.FeedSamples(block.data(), 5000, 1);
  inert.FeedSamples(block.data(), 5000, 0);
  EXPECT_EQ(0, inert.sampleCount);
}

// Expansion by the standard companding formula, for comparison.
int StandardExpansion(int byte) {
  // The bytes are stored inverted. Byte 0 becomes 0xFF: (120 + 132) << 7 is 32256, less 132 is
  // 32124, and the set top bit makes it negative.
  const int code = ~byte & 0xFF;
  const int magnitude = ((((code & 0x0F) << 3) + 0x84) << ((code >> 4) & 7)) - 0x84;
  return (code & 0x80) != 0 ? -magnitude : magnitude;
}

TEST(MuLawTable, HasItsAnchorsSymmetryAndSegmentLayout) {
  EXPECT_EQ(-32256, MuLawTable[0]);
  EXPECT_EQ(0, MuLawTable[127]);
  EXPECT_EQ(32256, MuLawTable[128]);
  EXPECT_EQ(0, MuLawTable[255]);
  for (int i = 0; i < 128; ++i) {
    ASSERT_EQ(-MuLawTable[i], MuLawTable[128 + i]) << "entry " << 128 + i;
    ASSERT_LE(MuLawTable[i], 0) << "entry " << i;
    if (i > 0) {
      ASSERT_GT(MuLawTable[i], MuLawTable[i - 1]) << "magnitude falls as the byte rises, entry " << i;
    }
  }
  // Within a segment the step is even to within one; from segment to
  // segment it roughly halves.
  for (int segment = 0; segment < 8; ++segment) {
    const int first = segment * 16;
    // Taken from the ends of the segment: in the first, (-16833 + 32256) / 15 gives 1028. The step
    // across a segment's edge is left out, as it fits neither side: from entry 15 to 16 it is 771.
    const int step = (MuLawTable[first + 15] - MuLawTable[first]) / 15;
    for (int i = first + 1; i < first + 16; ++i) {
      ASSERT_NEAR(step, MuLawTable[i] - MuLawTable[i - 1], 1) << "entry " << i;
    }
  }
}

TEST(MuLawTable, ExceedsTheStandardExpansionByAtMost132) {
  for (int byte = 0; byte < 256; ++byte) {
    const int ours = std::abs(MuLawTable[byte]);
    const int standard = std::abs(StandardExpansion(byte));
    ASSERT_GE(ours, standard) << "byte " << byte;
    ASSERT_LE(ours - standard, 132) << "byte " << byte;
    // Tightens the bound for quiet samples: the largest magnitude, 32124, may differ by 134, but
    // one of 238 or less must match exactly, because its allowance is below one.
    ASSERT_LE(ours - standard, standard * 0.0042) << "byte " << byte;
    if (standard <= 8) {
      ASSERT_EQ(ours, standard) << "byte " << byte;
    }
  }
}

}  // namespace
