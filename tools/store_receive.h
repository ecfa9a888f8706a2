#pragma once

#include <ostream>
#include <string>

namespace vostrel::tools {

// Runs the program's receive run on the program folder `folder` and its one
// account, without a window: prints "fetched N" (the messages stored) on
// `out` and each failure text on `err`. True when every message was looked
// at and none failed. Refuses stores that a running program holds.
bool ReceiveIntoFolder(const std::string& folder, std::ostream& out, std::ostream& err);

}  // namespace vostrel::tools
