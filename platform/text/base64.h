#pragma once

#include <string>
#include <string_view>

namespace vostrel::text {

// Appends the bytes in Base64 (RFC 4648's alphabet, "=" padding), with no
// line breaks: folding is the caller's concern.
void AppendBase64(std::string_view bytes, std::string& out);

inline std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  AppendBase64(bytes, out);
  return out;
}

}  // namespace vostrel::text
