#pragma once

#include <string>

#include "platform/store/record_file.h"

namespace vostrel::core {

// "data.edb：<reason>" — the file and why it failed, for the status bar
// beside the designed message box.
std::string StoreFailureText(const std::string& path, store::OpenError error);

// "data.edb：<reason>" for a write that failed.
std::string StoreWriteFailureText(const std::string& path, store::WriteError error);

}  // namespace vostrel::core
