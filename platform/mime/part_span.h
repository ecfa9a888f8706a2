#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vostrel::mime {

// Where a part's content stands in the message bytes the parser read, so an
// enclosed message can be kept exactly as written. `boundaries` are those of
// the enclosing multiparts; a line opening with "--" and one of them ends the
// content, and the line break before that line belongs to the boundary.

// The start of the content of a part one of whose header lines begins at
// `header_offset`: past the empty line that ends its header block. npos when a
// boundary comes first (the part has no content).
size_t ContentStart(std::string_view message, size_t header_offset, const std::vector<std::string>& boundaries);

// The content from `start` up to the next boundary, or to the end.
std::string_view ContentFrom(std::string_view message, size_t start, const std::vector<std::string>& boundaries);

}  // namespace vostrel::mime
