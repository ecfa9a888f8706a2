#pragma once

#include <string>

namespace vostrel::core {

class Program;

inline constexpr const char* kCertificateCaption = "服务器证书";

// Asks the person whether to trust exactly this certificate for this server,
// naming why it failed and its SHA-256 fingerprint. `server_kind` says which
// server it is ("收信服务器", "发信服务器"). True for yes.
bool AskToTrustCertificate(Program& program, const std::string& server_kind, const std::string& server,
                           const std::string& reason, const std::string& fingerprint);

}  // namespace vostrel::core
