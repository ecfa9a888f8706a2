#include "platform/mime/header_words.h"

#include <vector>

#include "platform/text/base64.h"
#include "platform/text/encoding.h"

namespace vostrel::mime {
namespace {

// 45 bytes are 15 whole Base64 groups, 60 characters: the most whole groups
// within the 62 characters a word may hold.
constexpr size_t kWordBytes = 45;
// 18 bytes percent-encode to at most 54 characters, which keeps a piece with
// its name and charset within a 78-character line.
constexpr size_t kPieceBytes = 18;

// Cuts GB18030 bytes into runs of at most `most` bytes, never inside a character.
std::vector<std::string_view> SplitWholeCharacters(std::string_view bytes, size_t most) {
  std::vector<std::string_view> runs;
  while (!bytes.empty()) {
    size_t length = 0;
    while (length < bytes.size()) {
      const size_t next = text::Gb18030CharLength(bytes.substr(length));
      if (length > 0 && length + next > most) break;
      length += next;
    }
    runs.push_back(bytes.substr(0, length));
    bytes.remove_prefix(length);
  }
  return runs;
}

bool IsAttributeChar(unsigned char c) {
  const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return alnum || std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

void AppendPercentEncoded(std::string_view bytes, std::string& out) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsAttributeChar(byte)) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
}

}  // namespace

std::string EncodeWords(std::string_view utf8) {
  const std::string bytes = text::Utf8ToGbk(utf8);
  const std::string_view charset = text::GbCharsetLabel(text::NeededGbCharset(bytes));
  std::string out;
  for (const std::string_view run : SplitWholeCharacters(bytes, kWordBytes)) {
    if (!out.empty()) out += "\r\n ";
    out += "=?";
    out += charset;
    out += "?B?";
    text::AppendBase64(run, out);
    out += "?=";
  }
  return out;
}

std::string ExtendedParameter(std::string_view name, std::string_view utf8) {
  const std::string bytes = text::Utf8ToGbk(utf8);
  const std::string_view charset = text::GbCharsetLabel(text::NeededGbCharset(bytes));
  const std::vector<std::string_view> runs = SplitWholeCharacters(bytes, kPieceBytes);
  std::string out(name);
  if (runs.size() <= 1) {
    out += "*=";
    out += charset;
    out += "''";
    if (!runs.empty()) AppendPercentEncoded(runs.front(), out);
    return out;
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) {
      out += ";\r\n ";
      out += name;
    }
    out += '*';
    out += std::to_string(i);
    out += "*=";
    if (i == 0) {
      out += charset;
      out += "''";
    }
    AppendPercentEncoded(runs[i], out);
  }
  return out;
}

}  // namespace vostrel::mime
