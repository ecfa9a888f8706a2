#pragma once

#include <string>

namespace vostrel::test {

struct CommandOutput {
  int status;       // the exit status
  std::string out;  // standard output and standard error together
};

// Runs a shell command line as a user would type it.
CommandOutput RunCommandLine(const std::string& line);

}  // namespace vostrel::test
