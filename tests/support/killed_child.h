#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vostrel::test {

// Runs `work` in a forked child that then kills itself with SIGKILL, as a
// crash or a pulled plug would, and returns the child's wait status (that of
// a plain exit when it could not be waited for). The work reports its own failures by _exit
// with a code, which the status then shows instead of the signal.
inline int RunThenKill(const std::function<void()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    work();
    kill(getpid(), SIGKILL);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) != child) status = 0;
  return status;
}

}  // namespace vostrel::test
