// Runs a command and writes how it ran to RESULT_FILE: wall seconds until it
// exited, its exit status, its peak resident set (wait4) and its /proc I/O
// counters, read while it is a zombie since /proc forgets it once reaped.
// The receive benchmark starts every contestant through this small program:
// a child forked straight from the large benchmark process would carry the
// benchmark's own resident set into its peak. With --as the command runs
// under that account while this program, staying privileged, can still read
// the counters of its exited child.
//   measure_child RESULT_FILE [--as=UID:GID] COMMAND [ARGS...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <grp.h>

#include <cstdio>

namespace {

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 2;
  unsigned uid = 0, gid = 0;
  const bool as = argc > 2 && std::sscanf(argv[2], "--as=%u:%u", &uid, &gid) == 2;
  if (as) ++first;
  if (argc <= first) {
    std::fprintf(stderr, "usage: %s RESULT_FILE [--as=UID:GID] COMMAND [ARGS...]\n", argv[0]);
    return 2;
  }
  const double start = Now();
  const pid_t child = fork();
  if (child == 0) {
    if (as && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
    execvp(argv[first], argv + first);
    _exit(127);
  }
  siginfo_t info{};
  if (child < 0 || waitid(P_PID, child, &info, WEXITED | WNOWAIT) != 0) return 1;
  const double seconds = Now() - start;
  char io[4096] = "";
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(child));
  if (FILE* f = std::fopen(path, "r")) {
    io[std::fread(io, 1, sizeof io - 1, f)] = '\0';
    std::fclose(f);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 1;
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  std::fprintf(out, "seconds: %.6f\nexit: %d\nmaxrss_kb: %ld\n%s", seconds,
               WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss, io);
  return std::fclose(out) == 0 ? 0 : 1;
}
