#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;

namespace vostrel::net {

// Why the server's certificate was not accepted.
enum class CertificateProblem {
  kNone,
  kExpired,
  kNotYetValid,
  kNotTrusted,  // self-signed, or no chain to a trusted authority
  kWrongName,   // valid, but for another host name or address
  kOther,
};

// What to check the server against.
struct TlsOptions {
  // The host name or address the certificate must name.
  std::string host;
  // SHA-256 fingerprints ("AB:CD:..", any case, colons optional) of
  // certificates the person accepted for this server: exactly these pass
  // although they fail the usual checks.
  std::vector<std::string> trusted_fingerprints;
};

// How the last TLS start went; kept after the connection is closed.
struct TlsOutcome {
  enum class Failure { kNone, kHandshake, kCertificate };
  Failure failure = Failure::kNone;
  CertificateProblem problem = CertificateProblem::kNone;
  // The server certificate's SHA-256 fingerprint, upper-case hex pairs joined
  // by colons; empty when no certificate came.
  std::string fingerprint;
};

// "ab:cd" and "ABCD" name the same fingerprint.
std::string NormalizedFingerprint(std::string_view text);

// One TLS client connection over a non-blocking socket it does not own. Each
// call does what it can without blocking and says what it waits for.
class TlsSession {
 public:
  enum class Io { kDone, kWantRead, kWantWrite, kClosed, kFailed };

  // Null when OpenSSL cannot be set up (no memory, bad options).
  static std::unique_ptr<TlsSession> Create(int fd, const TlsOptions& options);
  ~TlsSession();
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  Io Handshake();
  // The outcome of the certificate checks once the handshake is done.
  TlsOutcome CheckCertificate() const;
  Io Read(char* data, size_t size, size_t& done);
  Io Write(const char* data, size_t size, size_t& done);
  // Sends a close notice if the socket takes it at once.
  void Shutdown();

 private:
  TlsSession(ssl_ctx_st* context, ssl_st* ssl, std::vector<std::string> trusted);
  Io Map(int rc) const;

  ssl_ctx_st* context_;
  ssl_st* ssl_;
  std::vector<std::string> trusted_;
};

}  // namespace vostrel::net
