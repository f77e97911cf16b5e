#include "apps/spectrum-render/stop_signal.h"

#include <signal.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Set in the handler and read by every thread that renders: a lock-free
// atomic is safe in a signal handler and between threads alike.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the stop flag is set in a signal handler");

extern "C" void NoteStopSignal(int signal) { g_stopSignal = signal; }

constexpr int kStopSignals[] = {SIGINT, SIGTERM};

}  // namespace

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) {
    sigaddset(&set, signal);
  }
  return set;
}

void CatchStopSignals() {
  for (const int signal : kStopSignals) {
    struct sigaction kept = {};
    if (sigaction(signal, nullptr, &kept) != 0 || kept.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction caught = {};
    caught.sa_handler = NoteStopSignal;
    sigemptyset(&caught.sa_mask);
    // No SA_RESTART: a read waiting on a pipe returns, and the run looks.
    caught.sa_flags = SA_RESETHAND;
    sigaction(signal, &caught, nullptr);
  }
}

int StopSignal() { return g_stopSignal.load(); }

void EndByStopSignal() {
  const int signal = g_stopSignal.load();
  std::fflush(stdout);
  struct sigaction fallen = {};
  fallen.sa_handler = SIG_DFL;
  sigemptyset(&fallen.sa_mask);
  sigaction(signal, &fallen, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal);
  // Only a signal whose default is not to end the process comes here.
  std::_Exit(128 + signal);
}
