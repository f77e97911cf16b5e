// A call's verdict: good, degraded or broken, and the finding that
// decides it (the first of the most severe).
#pragma once

#include <vector>

#include "media/call/finding.h"

enum class Verdict { Good, Degraded, Broken };

// "good", "degraded", "broken".
const char* VerdictName(Verdict verdict);

struct CallVerdict {
  Verdict verdict = Verdict::Good;
  int finding = -1;  // the deciding finding's index among the call's; -1 for a good call
};

// The verdict of findings: broken by a fault, degraded by a warning, good
// with neither.
CallVerdict VerdictOf(const std::vector<Finding>& findings);
