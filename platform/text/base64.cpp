/*
 * Writes Base64 straight into the caller's string. Each public function first grows the string to
 * the exact final size. Encode then fills that space and returns where it stopped, so the line
 * variant can write CR LF after each full line.
 */
#include "platform/text/base64.h"

#include <cstdint>

namespace vostrel::text {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each started group of three bytes gives four characters: 4 bytes give (6/3)*4 = 8.
size_t EncodedSize(size_t bytes) { return (bytes + 2) / 3 * 4; }

// Writes the Base64 of `bytes` at `out`; returns the end.
char* Encode(std::string_view bytes, char* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  for (; left >= 3; left -= 3, in += 3) {
    // Three bytes form a 24-bit group, which is cut into four 6-bit alphabet indexes.
    const uint32_t group = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
    *out++ = kAlphabet[group >> 18];
    *out++ = kAlphabet[(group >> 12) & 0x3F];
    *out++ = kAlphabet[(group >> 6) & 0x3F];
    *out++ = kAlphabet[group & 0x3F];
  }
  // A tail of 1 byte gives 2 characters and "=="; a tail of 2 bytes gives 3 characters and "=".
  if (left > 0) {
    const uint32_t group = (uint32_t{in[0]} << 16) | (left == 2 ? uint32_t{in[1]} << 8 : 0);
    *out++ = kAlphabet[group >> 18];
    *out++ = kAlphabet[(group >> 12) & 0x3F];
    *out++ = left == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    *out++ = '=';
  }
  return out;
}

}  // namespace

void AppendBase64(std::string_view bytes, std::string& out) {
  const size_t start = out.size();
  out.resize(start + EncodedSize(bytes.size()));
  Encode(bytes, out.data() + start);
}

void AppendBase64Lines(std::string_view bytes, std::string& out) {
  const size_t full_lines = bytes.size() / kBase64LineBytes;
  const size_t start = out.size();
  // For 120 bytes: 2 full lines, EncodedSize(120) = 160, plus 4 for two CR LF pairs, giving 164.
  out.resize(start + EncodedSize(bytes.size()) + full_lines * 2);
  char* cursor = out.data() + start;
  for (size_t line = 0; line < full_lines; ++line) {
    cursor = Encode(bytes.substr(line * kBase64LineBytes, kBase64LineBytes), cursor);
    *cursor++ = '\r';
    *cursor++ = '\n';
  }
  // The short tail gets no CR LF. For exactly 57 bytes the tail is empty and nothing more is
  // written.
  Encode(bytes.substr(full_lines * kBase64LineBytes), cursor);
}

}  // namespace vostrel::text
