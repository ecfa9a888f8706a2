/*
 * Adds a default extension to a chosen save path unless its file name already holds a dot.
 */
#include "manage/export_file_name.h"

#include "platform/os/paths.h"

namespace vostrel::manage {

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
  if (os::FileNameOf(path).find('.') != std::string::npos) return path;
  return path + "." + extension;
}

}  // namespace vostrel::manage
