#pragma once

namespace vostrel::test {

// A port on 127.0.0.1 that was free a moment ago (0 when none was found):
// a server started on it may still lose it to another process, so callers retry.
int FreeLoopbackPort();

// True when something accepts connections on 127.0.0.1 at `port`.
bool LoopbackAccepts(int port);

}  // namespace vostrel::test
