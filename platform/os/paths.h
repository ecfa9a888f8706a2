#pragma once

#include <string>

namespace vostrel::os {

// The folder holding the running executable, without a trailing separator.
// "." when the executable cannot be located.
std::string ProgramFolder();

// folder + separator + name.
std::string JoinPath(const std::string& folder, const std::string& name);

// The last part of a path: what follows its last separator, the whole path
// when it has none.
std::string FileNameOf(const std::string& path);

}  // namespace vostrel::os
