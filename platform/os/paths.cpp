/*
 * Path helpers for a file system separated by '/'; the program's folder comes from the Linux
 * /proc/self/exe link.
 */
#include "platform/os/paths.h"

#include <limits.h>
#include <unistd.h>

namespace vostrel::os {

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink adds no terminator, and a length filling the buffer may be cut short, so it is
  // refused.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return ".";
  std::string path(buffer, static_cast<size_t>(length));
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // An executable in "/" gives "", which JoinPath still turns into "/name".
  return path.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a/b" gives "b"; "a/" gives "".
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace vostrel::os
