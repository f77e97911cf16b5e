// Fails, in turn, each heap request or window-system creation a piece of
// work makes: the work runs once with the first one failing, once with the
// second, and so on, until a run makes fewer than the one armed to fail.
// The sweep's loop lives here; each test says what the work is and what
// must hold after each failure.
#pragma once

#include <functional>

namespace testing_support {

struct Fault {
  std::function<void(long)> arm;     // the k-th from now fails (k = -1: none)
  std::function<long()> made;        // how many have been made so far
};

// Runs `work` with fault k armed for k = 0, 1, ..., then `check(k, used)`
// with nothing armed, `used` saying whether the armed fault was reached;
// stops after the first run that did not reach it. Returns the faults
// reached.
inline int SweepFaults(const Fault& fault, const std::function<void()>& work,
                       const std::function<void(long skip, bool used)>& check) {
  int reached = 0;
  for (long skip = 0;; ++skip) {
    const long before = fault.made();
    fault.arm(skip);
    work();
    fault.arm(-1);
    const bool used = fault.made() - before > skip;
    check(skip, used);
    if (!used) {
      return reached;
    }
    ++reached;
  }
}

}  // namespace testing_support
