#include "core/certificate_trust.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/os/files.h"

namespace vostrel::core {
namespace {

constexpr size_t kFingerprintBytes = 32;  // SHA-256

struct Entry {
  std::string server;
  std::string fingerprint;
};

// "ab:cd:.." or "AB:CD:.." as "AB:CD:..", nullopt for anything else.
std::optional<std::string> CanonicalFingerprint(std::string_view text) {
  if (text.size() != kFingerprintBytes * 3 - 1) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool separator = i % 3 == 2;
    if (separator ? c != ':' : !std::isxdigit(c)) return std::nullopt;
    out += static_cast<char>(std::toupper(c));
  }
  return out;
}

// The entries of the file's good lines; a line is split at its last blank,
// so a server text may hold blanks itself.
std::vector<Entry> ParseEntries(std::string_view content) {
  std::vector<Entry> entries;
  while (!content.empty()) {
    const size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t blank = line.rfind(' ');
    if (blank == std::string_view::npos || blank == 0) continue;
    if (auto fingerprint = CanonicalFingerprint(line.substr(blank + 1)))
      entries.push_back({std::string(line.substr(0, blank)), std::move(*fingerprint)});
  }
  return entries;
}

std::optional<std::vector<Entry>> ReadEntries(const std::string& trust_file) {
  if (!os::FileExists(trust_file)) return std::vector<Entry>{};
  const std::optional<std::string> content = os::ReadWholeFile(trust_file);
  if (!content) return std::nullopt;
  return ParseEntries(*content);
}

bool WriteEntries(const std::string& trust_file, const std::vector<Entry>& entries) {
  std::string content;
  for (const Entry& e : entries) content += e.server + " " + e.fingerprint + "\n";
  // Owner-only from the start: the file is never readable by others, not even for a moment.
  return os::WriteWholeFile(trust_file, content, /*owner_only=*/true);
}

std::vector<std::string> FingerprintsFor(const std::vector<Entry>& entries, const std::string& server) {
  std::vector<std::string> fingerprints;
  for (const Entry& e : entries)
    if (e.server == server && std::find(fingerprints.begin(), fingerprints.end(), e.fingerprint) == fingerprints.end())
      fingerprints.push_back(e.fingerprint);
  return fingerprints;
}

// The file's entries with this one added once; nullopt for a text that is
// no fingerprint, a server text with a line break, or an unreadable file.
std::optional<std::vector<Entry>> EntriesWith(const std::string& trust_file, const std::string& server,
                                              const std::string& fingerprint) {
  const std::optional<std::string> canonical = CanonicalFingerprint(fingerprint);
  if (!canonical || server.empty() || server.find_first_of("\r\n") != std::string::npos) return std::nullopt;
  std::optional<std::vector<Entry>> entries = ReadEntries(trust_file);
  if (!entries) return std::nullopt;
  const bool known = std::any_of(entries->begin(), entries->end(), [&](const Entry& e) {
    return e.server == server && e.fingerprint == *canonical;
  });
  if (!known) entries->push_back({server, *canonical});
  return entries;
}

}  // namespace

std::vector<std::string> TrustedFingerprints(const std::string& trust_file, const std::string& server) {
  const std::optional<std::vector<Entry>> entries = ReadEntries(trust_file);
  return entries ? FingerprintsFor(*entries, server) : std::vector<std::string>{};
}

bool TrustFingerprint(const std::string& trust_file, const std::string& server, const std::string& fingerprint) {
  const std::optional<std::vector<Entry>> entries = EntriesWith(trust_file, server, fingerprint);
  return entries && WriteEntries(trust_file, *entries);
}

std::vector<std::string> TrustFromNowOn(const std::string& trust_file, const std::string& server,
                                        const std::string& fingerprint) {
  const std::optional<std::vector<Entry>> entries = EntriesWith(trust_file, server, fingerprint);
  if (entries && WriteEntries(trust_file, *entries)) return FingerprintsFor(*entries, server);
  // Not remembered: trusted all the same for the connection at hand.
  std::vector<std::string> trusted = TrustedFingerprints(trust_file, server);
  trusted.push_back(fingerprint);
  return trusted;
}

std::string CertificateProblemText(net::CertificateProblem problem) {
  using P = net::CertificateProblem;
  switch (problem) {
    case P::kExpired: return "证书已过期";
    case P::kNotYetValid: return "证书尚未生效";
    case P::kNotTrusted: return "证书不受信任";
    case P::kWrongName: return "证书上的名称与服务器不符";
    case P::kNone:
    case P::kOther: break;
  }
  return "证书未通过验证";
}

}  // namespace vostrel::core
