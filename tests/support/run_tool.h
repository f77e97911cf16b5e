// Running a tool through the shell as a person would, and what it said.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testing_support {

struct RunResult {
  int status;
  std::string output;  // what the command wrote, standard error included where it says 2>&1
  long maxRssKb = 0;
};

// Runs the command line through the shell and waits for it.
inline RunResult RunCommand(const std::string& command) {
  RunResult run{-1, ""};
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    run.output += buffer;
  }
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace testing_support
