#pragma once

#include <string>

namespace vostrel::manage {

// The extension both text-file save dialogs add.
inline constexpr const char* kTextFileExtension = "txt";

// The chosen path with "." and the extension added when its file name has no
// extension of its own, as a save dialog with a default extension does.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

}  // namespace vostrel::manage
