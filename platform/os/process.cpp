#include "platform/os/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace vostrel::os {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// Resolved before forking: only async-signal-safe calls may run in the child.
std::optional<std::string> ResolveProgram(const std::string& program) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string::npos) {
    return IsExecutableFile(program) ? std::optional(program) : std::nullopt;
  }
  const char* path_variable = std::getenv("PATH");
  const std::string search = path_variable ? path_variable : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= search.size()) {
    size_t end = search.find(':', start);
    if (end == std::string::npos) end = search.size();
    const std::string folder = end > start ? search.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// False when the program ends within grace_ms in failure. Runs in the forked
// child, so it keeps to async-signal-safe calls.
bool SurvivesGrace(pid_t program, int grace_ms) {
  constexpr int kStepMs = 10;
  for (int waited = 0; waited < grace_ms; waited += kStepMs) {
    int status = 0;
    const pid_t ended = waitpid(program, &status, WNOHANG);
    if (ended == program) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ended < 0 && errno != EINTR) return true;
    const timespec step{0, kStepMs * 1000L * 1000L};
    nanosleep(&step, nullptr);
  }
  return true;
}

// The grandchild runs the program; the child watches it for the grace time,
// then exits so the caller can reap it and the program is adopted by init.
// The pipe closes on a successful exec and carries errno when exec fails.
[[noreturn]] void RunDetached(const char* program, char* const* args, int report_fd, int grace_ms) {
  const pid_t grandchild = fork();
  if (grandchild == 0) {
    setsid();
    execv(program, args);
    const int error = errno;
    (void)!write(report_fd, &error, sizeof error);
    _exit(127);
  }
  if (grandchild < 0) _exit(1);
  _exit(SurvivesGrace(grandchild, grace_ms) ? 0 : 1);
}

}  // namespace

bool StartCommand(const std::vector<std::string>& argv) { return StartCommandWatched(argv, 0); }

bool StartCommandWatched(const std::vector<std::string>& argv, int grace_ms) {
  if (argv.empty()) return false;
  const auto program = ResolveProgram(argv[0]);
  if (!program) return false;
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    RunDetached(program->c_str(), args.data(), report[1], grace_ms);
  }
  close(report[1]);
  bool started = false;
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int exec_error = 0;
    ssize_t got;
    while ((got = read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
  }
  close(report[0]);
  return started;
}

}  // namespace vostrel::os
