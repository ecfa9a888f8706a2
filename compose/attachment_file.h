#pragma once

#include <optional>
#include <string>

#include "core/program_state.h"

namespace vostrel::compose {

// The file at `path` read whole now, named by the last part of its path;
// nullopt when the path is empty or the file cannot be opened or read in full.
std::optional<core::PendingAttachment> ReadAttachmentFile(const std::string& path);

}  // namespace vostrel::compose
