/*
 * Finds the top header block of a raw message. LineAt cuts one line at a time and treats CR LF and
 * a bare LF alike. FirstHeaderLine skips leading blanks and lines of blanks only. ReadHeaderBlock
 * walks on from there, accepting header lines, folded lines and a first mbox "From " line. It
 * records where the body starts and whether an empty line closed the block.
 */
#include "platform/mime/header_block.h"

#include <algorithm>

namespace vostrel::mime {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Past the blanks before the first header line, and past lines of blanks only.
size_t FirstHeaderLine(std::string_view message) {
  size_t pos = 0;
  while (true) {
    const size_t text = std::min(message.find_first_not_of(" \t", pos), message.size());
    // No blanks at pos: the header block starts right here.
    if (text == pos) return pos;
    const Line line = LineAt(message, text);
    // Blanks followed by real text, or blanks running to the end, start the block at the text.
    // Otherwise the line was blanks only and is skipped: " \r\nFrom: a" gives 3.
    if (!line.empty() || line.next == text) return text;
    pos = line.next;
  }
}

}  // namespace

Line LineAt(std::string_view message, size_t pos) {
  Line line;
  line.begin = pos;
  const size_t feed = message.find('\n', pos);
  if (feed == std::string_view::npos) {
    line.end = line.next = message.size();
  } else {
    line.next = feed + 1;
    // CR is stripped only when it stands just before the LF inside this line.
    line.end = feed > pos && message[feed - 1] == '\r' ? feed - 1 : feed;
  }
  return line;
}

bool IsHeaderLine(std::string_view line) {
  const size_t stop = line.find_first_of(": \t");
  if (stop == std::string_view::npos) return false;
  // Blanks may stand between the name and its colon: "Subject : x" counts as a header, "Subject x"
  // does not.
  const size_t colon = line.find_first_not_of(" \t", stop);
  return colon != std::string_view::npos && line[colon] == ':';
}

HeaderBlock ReadHeaderBlock(std::string_view message) {
  HeaderBlock block;
  block.start = FirstHeaderLine(message);
  for (size_t pos = block.start; pos < message.size();) {
    const Line line = LineAt(message, pos);
    const std::string_view text = line.TextIn(message);
    if (text.empty()) {
      // The empty line belongs to neither part; the body starts after it.
      block.body = line.next;
      return block;
    }
    const bool first = pos == block.start;
    const bool folded = !first && IsBlank(text.front());
    const bool mbox_marker = first && text.starts_with("From ");
    if (!folded && !mbox_marker && !IsHeaderLine(text)) {
      // No line is consumed here: the body starts with the line that is no header.
      block.body = pos;
      block.ends_without_blank_line = true;
      return block;
    }
    pos = line.next;
  }
  // Every line was a header, so the body is empty.
  block.body = message.size();
  return block;
}

}  // namespace vostrel::mime
