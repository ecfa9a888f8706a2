/*
 * Locates a part's content in the raw message bytes. ContentStart walks header lines from an
 * offset to the empty line that closes the block. ContentFrom then takes the bytes from there up
 * to the next boundary line of any enclosing multipart.
 */
#include "platform/mime/part_span.h"

#include <algorithm>

#include "platform/mime/header_block.h"

namespace vostrel::mime {
namespace {

// A prefix match: with boundary "ab", the lines "--ab", "--ab--" and "--abc" all count.
bool IsBoundaryLine(std::string_view line, const std::vector<std::string>& boundaries) {
  if (!line.starts_with("--")) return false;
  line.remove_prefix(2);
  for (const std::string& boundary : boundaries) {
    if (line.starts_with(boundary)) return true;
  }
  return false;
}

}  // namespace

size_t ContentStart(std::string_view message, size_t header_offset, const std::vector<std::string>& boundaries) {
  for (size_t pos = header_offset; pos < message.size();) {
    const Line line = LineAt(message, pos);
    const std::string_view text = line.TextIn(message);
    if (IsBoundaryLine(text, boundaries)) return std::string_view::npos;
    if (text.empty()) return line.next;
    pos = line.next;
  }
  return message.size();
}

std::string_view ContentFrom(std::string_view message, size_t start, const std::vector<std::string>& boundaries) {
  for (size_t pos = start; pos < message.size();) {
    const Line line = LineAt(message, pos);
    if (IsBoundaryLine(line.TextIn(message), boundaries)) {
      size_t end = pos;
      // Trims the line break ahead of the boundary: for "x\r\n--ab" with start 0, pos is 3 and end
      // falls to 1, giving "x".
      if (end > start && message[end - 1] == '\n') --end;
      if (end > start && message[end - 1] == '\r') --end;
      return message.substr(start, end - start);
    }
    pos = line.next;
  }
  return message.substr(std::min(start, message.size()));
}

}  // namespace vostrel::mime
