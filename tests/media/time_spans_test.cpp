// Stretches of a call's axis as a set: joined as they are added in any
// order, and taken within, without and between one another.
#include "media/quality/time_spans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Text(const TimeSpans& spans) {
  std::string text;
  for (const TimeSpan& span : spans.spans()) {
    text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(span.start)) + "-" +
            std::to_string(static_cast<int>(span.end));
  }
  return text;
}

TimeSpans Of(const std::vector<std::pair<double, double>>& stretches) {
  TimeSpans spans;
  for (const auto& [start, end] : stretches) {
    spans.Add(start, end);
  }
  return spans;
}

TEST(TimeSpans, AddedInAnyOrderTheyJoinWhereTheyMeet) {
  struct Case {
    std::vector<std::pair<double, double>> added;
    const char* spans;
  };
  for (const Case& c : {
           Case{{{0, 2}, {4, 6}, {8, 9}}, "0-2 4-6 8-9"},
           Case{{{4, 6}, {0, 2}, {1, 5}}, "0-6"},
           Case{{{0, 2}, {2, 3}, {7, 7}, {9, 8}}, "0-3"},  // meeting ones join; empty ones are none
           Case{{{10, 12}, {0, 1}, {5, 6}, {0, 11}}, "0-12"},
       }) {
    EXPECT_EQ(c.spans, Text(Of(c.added)));
  }
}

TEST(TimeSpans, WithinWithoutAndBetween) {
  const TimeSpans a = Of({{0, 10}, {20, 30}});
  const TimeSpans b = Of({{5, 25}, {28, 40}});
  EXPECT_EQ("5-10 20-25 28-30", Text(a.Within(b)));
  EXPECT_EQ("0-5 25-28", Text(a.Without(b)));
  EXPECT_EQ("10-20 30-35", Text(a.GapsWithin(2, 35)));
  EXPECT_EQ("0-10 20-30", Text(a.Without(TimeSpans())));
  EXPECT_TRUE(a.Within(TimeSpans()).empty());
  EXPECT_DOUBLE_EQ(20.0, a.Seconds());
}

}  // namespace
