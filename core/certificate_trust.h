#pragma once

#include <string>
#include <vector>

#include "platform/net/tls_session.h"

namespace vostrel::core {

// The file beside the stores that remembers certificates the person chose to
// trust although they failed the checks: one line per certificate, the
// server text as the account holds it, a blank, and the SHA-256 fingerprint
// ("AB:CD:.."). Only its owner may read or write it.
inline constexpr const char* kTrustFileName = "trusted-certificates";

// The fingerprints trusted for exactly this server text, upper case. A
// missing, unreadable or damaged file, or a damaged line, trusts nothing.
std::vector<std::string> TrustedFingerprints(const std::string& trust_file, const std::string& server);

// Remembers the fingerprint for the server text, keeping what the file
// trusts already; the file is replaced whole, so it is the old or the new
// one after a crash. False when it could not be written, when the file exists
// but cannot be read (its entries would be lost), or for a server text with
// a line break or a text that is no fingerprint.
bool TrustFingerprint(const std::string& trust_file, const std::string& server, const std::string& fingerprint);

// Remembers the fingerprint as TrustFingerprint does and gives every
// fingerprint to trust for the server now: this one too, even when the file
// could not be written (then only for the connection at hand).
std::vector<std::string> TrustFromNowOn(const std::string& trust_file, const std::string& server,
                                        const std::string& fingerprint);

// Why a certificate failed its checks, as the person reads it.
std::string CertificateProblemText(net::CertificateProblem problem);

}  // namespace vostrel::core
