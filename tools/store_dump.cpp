/*
 * Prints a store file opened read-only, either as a readable listing (field names with types, the
 * record count, then each record with its marked flag) or as one JSON object per record keyed by
 * field name. Each field value goes through a visitor over the FieldValue variant. In JSON, text
 * is escaped, while bytes and text that is not valid UTF-8 become a base64 object; the listing
 * shows bytes only by their length. A file that will not open yields false before anything is
 * written.
 */
#include "tools/store_dump.h"

#include <cstdio>

#include "platform/store/record_file.h"
#include "platform/text/encoding.h"

namespace vostrel::tools {
namespace {

// Standard base64: each full group of three bytes becomes four alphabet characters, e.g. "Man" is
// 0x4D616E, which becomes "TWFu".
std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  // One or two leftover bytes still give four characters: one byte gives two characters and "==",
  // two bytes give three characters and "=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Bytes as JSON without loss: an object a reader cannot take for text.
std::string JsonBytes(const std::string& bytes) { return "{\"base64\":" + JsonString(Base64(bytes)) + "}"; }

std::string JsonValue(const store::FieldValue& value) {
  struct Render {
    // A text field holds whatever a mail brought (an 8-bit GBK source, say);
    // only valid UTF-8 may stand in the output as a string.
    std::string operator()(const std::string& text) const {
      return text::IsValidUtf8(text) ? JsonString(text) : JsonBytes(text);
    }
    std::string operator()(int32_t number) const { return std::to_string(number); }
    // A time is written as its count of seconds.
    std::string operator()(DateTime when) const { return std::to_string(when.seconds); }
    std::string operator()(const store::Bytes& bytes) const { return JsonBytes(bytes.data); }
    std::string operator()(bool flag) const { return flag ? "true" : "false"; }
  };
  return std::visit(Render{}, value);
}

std::string TextValue(const store::FieldValue& value) {
  // In the listing, bytes show only their size, e.g. "<12 bytes>", and text is printed raw,
  // whatever its encoding.
  if (const auto* bytes = std::get_if<store::Bytes>(&value))
    return std::string("<").append(std::to_string(bytes->data.size())).append(" bytes>");
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  // Numbers, times and flags have the same spelling as in JSON.
  return JsonValue(value);
}

}  // namespace

bool DumpStore(const std::string& path, bool json, std::ostream& out) {
  const auto file = store::RecordFile::Open(path, store::Access::kReadOnly);
  if (!file) return false;
  const auto& fields = file->Fields();
  if (!json) {
    out << "fields:\n";
    for (size_t i = 0; i < fields.size(); ++i)
      out << "  " << i + 1 << " " << fields[i].name << " (" << store::FieldTypeName(fields[i].type) << ")\n";
    out << "records: " << file->Count() << "\n";
  }
  // Records are read by zero-based position but numbered from 1 in the listing; marked records are
  // printed like any other.
  for (int64_t position = 0; position < file->Count(); ++position) {
    if (json) out << "{";
    else out << "record " << position + 1 << (file->IsMarked(position) ? " (marked)" : "") << ":\n";
    for (size_t i = 0; i < fields.size(); ++i) {
      const store::FieldValue value = file->Read(position, static_cast<int>(i));
      if (json) out << (i ? "," : "") << JsonString(fields[i].name) << ":" << JsonValue(value);
      else out << "  " << fields[i].name << ": " << TextValue(value) << "\n";
    }
    if (json) out << "}\n";
  }
  return true;
}

}  // namespace vostrel::tools
