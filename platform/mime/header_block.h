#pragma once

#include <cstddef>
#include <string_view>

namespace vostrel::mime {

// One line of a message: text [begin, end) without its line break; `next` is
// where the following line begins.
struct Line {
  size_t begin = 0, end = 0, next = 0;
  bool empty() const { return begin == end; }
  std::string_view TextIn(std::string_view message) const { return message.substr(begin, end - begin); }
};

Line LineAt(std::string_view message, size_t pos);

// A "name: value" line (blanks may stand before the colon, as mailers write).
bool IsHeaderLine(std::string_view line);

// The top header block of a message as mailers write it, broken or not.
struct HeaderBlock {
  size_t start = 0;  // the first header line, past blanks some mailers put before it
  size_t body = 0;   // where the body begins
  bool ends_without_blank_line = false;  // the body begins at a line that is no header
};

// The header block ends at an empty line, or at the first line that is
// neither a header, nor a folded continuation, nor a leading mbox "From " line.
HeaderBlock ReadHeaderBlock(std::string_view message);

}  // namespace vostrel::mime
