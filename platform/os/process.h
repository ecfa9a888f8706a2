#pragma once

#include <string>
#include <vector>

namespace vostrel::os {

// Starts argv[0] (searched on PATH when it holds no '/') with these
// arguments, without a shell and without waiting for it. The program is
// detached, so it leaves no zombie behind. True when it was started.
bool StartCommand(const std::vector<std::string>& argv);

// As StartCommand, then watches the program for up to grace_ms (the caller
// waits that long at most): one that ends within that time with a non-zero
// status or by a signal counts as not started, the way a launcher that finds
// nothing to open a file with gives up at once. One still running is left to
// run on, detached.
bool StartCommandWatched(const std::vector<std::string>& argv, int grace_ms);

}  // namespace vostrel::os
