/*
 * Runs a shell line with standard error merged into the pipe, collects all output, and returns the
 * exit code, or -1 when it could not start or did not exit normally.
 */
#include "tests/support/command_output.h"

#include <sys/wait.h>

#include <cstdio>

namespace vostrel::test {

CommandOutput RunCommandLine(const std::string& line) {
  FILE* pipe = popen((line + " 2>&1").c_str(), "r");
  if (!pipe) return {-1, "cannot start: " + line};
  std::string out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace vostrel::test
