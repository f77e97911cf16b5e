// The findings a list of a fixed number of lines shows, the same in the
// report's block and in an index row: the most severe first, those of one
// severity by time. As many as its lines are listed whole; more than that
// list one fewer and leave the last line to say how many more there are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The lines of a list of findings.
constexpr std::size_t kFindingListLines = 13;

template <typename Finding>
struct FindingList {
  std::vector<const Finding*> listed;  // in the order listed
  std::size_t more = 0;                // how many are left out
};

// `rank(finding)` is its severity as a number, the worse the higher; each
// finding has its time in seconds as `at`. The list points into `findings`.
template <typename Finding, typename Rank>
FindingList<Finding> ListFindings(const std::vector<Finding>& findings, Rank rank,
                                  std::size_t lines = kFindingListLines) {
  FindingList<Finding> list;
  for (const Finding& finding : findings) {
    list.listed.push_back(&finding);
  }
  std::stable_sort(list.listed.begin(), list.listed.end(), [&rank](const Finding* a, const Finding* b) {
    const auto x = rank(*a);
    const auto y = rank(*b);
    return x != y ? x > y : a->at < b->at;
  });
  if (lines > 0 && list.listed.size() > lines) {
    list.more = list.listed.size() - (lines - 1);
    list.listed.resize(lines - 1);
  }
  return list;
}
