#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vostrel::text {

// Input bytes of one full 76-character Base64 line.
inline constexpr size_t kBase64LineBytes = 57;

// Appends the bytes in Base64 (RFC 2045's alphabet, "=" padding), with no
// line breaks: folding is the caller's concern.
void AppendBase64(std::string_view bytes, std::string& out);

inline std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  AppendBase64(bytes, out);
  return out;
}

// Appends the Base64 of `bytes` with CR LF after every 76 characters, a last
// full line included. Encoding a long input in pieces whose sizes are
// multiples of kBase64LineBytes gives the same text as encoding it whole.
void AppendBase64Lines(std::string_view bytes, std::string& out);

}  // namespace vostrel::text
