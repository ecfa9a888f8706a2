/*
 * Decodes a raw message for display and picks the bytes a save writes back, which are the original
 * bytes unless the text was edited.
 */
#include "manage/raw_message_source.h"

#include "platform/text/encoding.h"

namespace vostrel::manage {
namespace {

std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  char previous = 0;
  for (char c : text) {
    // Adds a CR only before a bare LF: "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is.
    if (c == '\n' && previous != '\r') out += '\r';
    out += c;
    previous = c;
  }
  return out;
}

}  // namespace

ShownRawSource ShowRawSource(std::string_view raw) {
  if (text::IsValidUtf8(raw)) return {std::string(raw), true};
  return {text::GbkToUtf8(raw), false};
}

std::string RawSourceToSave(std::string_view raw, const ShownRawSource& shown, const std::string& unedited_text,
                            const std::string& box_text) {
  if (box_text == unedited_text) return std::string(raw);
  const std::string lines = raw.find("\r\n") != std::string_view::npos ? WithCrLf(box_text) : box_text;
  return shown.is_utf8 ? lines : text::Utf8ToGbk(lines);
}

}  // namespace vostrel::manage
