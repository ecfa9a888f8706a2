/*
 * Reads a server setting typed as text, such as "tls:host" or "[::1]:143", into host, port and
 * security, and picks how the connection is encrypted. ParseServerText trims blanks, takes an
 * optional security prefix, then splits off a port. EncryptionFor and PlainTextAllowed judge the
 * result, with IsLoopbackHost letting a local host go with less.
 */
#include "platform/net/server_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace vostrel::net {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool ParsePort(std::string_view text, int& port) {
  if (text.empty()) return false;
  // The end check rejects trailing text, so "993 " fails; "0", "-1" and "70000" fail the range.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  return ec == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

// Strips a known prefix unless what follows is only a port number: then the
// text is a host of that name with its port.
Security TakePrefix(std::string_view& text) {
  constexpr struct {
    std::string_view prefix;
    Security security;
  } kPrefixes[] = {{"tls:", Security::kTls}, {"starttls:", Security::kStartTls}, {"plain:", Security::kPlain}};
  for (const auto& p : kPrefixes) {
    if (!StartsWithNoCase(text, p.prefix)) continue;
    const std::string_view rest = text.substr(p.prefix.size());
    int port = 0;
    // For "tls:993" the text stays whole and later parses as host "tls" with port 993 under kAuto.
    if (ParsePort(rest, port)) return Security::kAuto;
    text = TrimBlanks(rest);
    return p.security;
  }
  return Security::kAuto;
}

}  // namespace

bool ParseServerText(std::string_view text, int default_port, int tls_port, ServerAddress& out) {
  text = TrimBlanks(text);
  const Security security = TakePrefix(text);
  std::string_view host = text;
  // "tls:mail" gets tls_port and every other form default_port; a port written in the text
  // replaces either.
  int port = security == Security::kTls ? tls_port : default_port;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    // Brackets hold an IPv6 literal whose colons would spoil the split: "[::1]:143" gives host
    // "::1" and port 143, and anything but ":port" after ']' fails.
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && (rest.front() != ':' || !ParsePort(rest.substr(1), port))) return false;
  } else if (const size_t colon = text.find(':');
             colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
    // Reached only with exactly one colon; a text with more, like "fe80::1", stays whole as the
    // host with the default port.
    host = text.substr(0, colon);
    if (!ParsePort(text.substr(colon + 1), port)) return false;
  }
  if (host.empty() || port < 1 || port > 65535) return false;
  out.host = std::string(host);
  out.port = port;
  out.security = security;
  return true;
}

bool IsLoopbackHost(std::string_view host) {
  std::string text(host);
  // Drops the dot of a fully qualified name, so "LocalHost." matches too.
  if (!text.empty() && text.back() == '.') text.pop_back();
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  if (text == "localhost") return true;
  unsigned char bytes[16];
  if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return bytes[0] == 127;
  if (inet_pton(AF_INET6, text.c_str(), bytes) != 1) return false;
  static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  // An IPv4-mapped address is judged by its IPv4 part; otherwise only ::1 counts.
  if (std::equal(bytes, bytes + 12, kMappedPrefix)) return bytes[12] == 127;
  return std::all_of(bytes, bytes + 15, [](unsigned char b) { return b == 0; }) && bytes[15] == 1;
}

bool PlainTextAllowed(const ServerAddress& address) {
  return address.security == Security::kPlain || IsLoopbackHost(address.host);
}

Encryption EncryptionFor(const ServerAddress& address, int implicit_tls_port) {
  switch (address.security) {
    case Security::kTls: return Encryption::kImplicit;
    case Security::kStartTls: return Encryption::kStartTls;
    case Security::kPlain: return Encryption::kNone;
    case Security::kAuto: break;
  }
  // With no prefix the port decides: at the implicit TLS port it opens with TLS, else STARTTLS,
  // needed except on a loopback host, where it is used only if offered.
  if (address.port == implicit_tls_port) return Encryption::kImplicit;
  return IsLoopbackHost(address.host) ? Encryption::kStartTlsIfOffered : Encryption::kStartTls;
}

}  // namespace vostrel::net
