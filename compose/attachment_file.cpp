/*
 * Reads a file chosen for attachment whole into memory, keeping its full path, its bare file name
 * and its bytes. An empty path or a failed read gives nullopt.
 */
#include "compose/attachment_file.h"

#include "platform/os/files.h"
#include "platform/os/paths.h"

namespace vostrel::compose {

std::optional<core::PendingAttachment> ReadAttachmentFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::optional<std::string> data = os::ReadWholeFile(path);
  if (!data) return std::nullopt;
  return core::PendingAttachment{path, os::FileNameOf(path), std::move(*data)};
}

}  // namespace vostrel::compose
