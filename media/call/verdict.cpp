/*
 * Reduces a call's findings to one verdict in a single pass.
 */
#include "media/call/verdict.h"

#include <cstddef>

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Good: return "good";
    case Verdict::Degraded: return "degraded";
    case Verdict::Broken: return "broken";
  }
  return "good";
}

CallVerdict VerdictOf(const std::vector<Finding>& findings) {
  CallVerdict result;
  Severity worst = Severity::Info;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    // Relies on Severity's order. Strictly greater keeps the first of equals: warning, fault,
    // fault gives index 1 and Broken, while Info alone leaves -1.
    if (findings[i].severity > worst) {
      worst = findings[i].severity;
      result.finding = static_cast<int>(i);
    }
  }
  result.verdict = worst == Severity::Fault ? Verdict::Broken : worst == Severity::Warning ? Verdict::Degraded : Verdict::Good;
  return result;
}
