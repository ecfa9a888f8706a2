/*
 * Wraps one OpenSSL client connection around a non-blocking socket through a custom BIO that calls
 * send and recv directly on the descriptor. Create builds a context and SSL object for each
 * session, attaches the descriptor, sets the name the certificate must carry and normalizes the
 * trusted fingerprints. The caller repeats Handshake until kDone, then calls CheckCertificate,
 * then Read and Write. Each I/O call clears the OpenSSL error queue and errno first, so Map judges
 * only what that call left behind.
 */
#include "platform/net/tls_session.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>

namespace vostrel::net {
namespace {

// OpenSSL's own socket BIO writes with write(), which raises SIGPIPE when the
// peer has gone; this one sends with MSG_NOSIGNAL, as the plain socket does.
int SocketOf(BIO* bio) { return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

// EINTR counts as would-block too, so an interrupted call becomes a retry for OpenSSL rather than
// an error.
bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// Retry flags are cleared first so a flag left from an earlier call cannot make a real send error
// look retryable.
int BioWrite(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t n = ::send(SocketOf(bio), data, static_cast<size_t>(size), MSG_NOSIGNAL);
  if (n < 0 && WouldBlock()) BIO_set_retry_write(bio);
  return static_cast<int>(n);
}

// A recv result of 0, the peer's close, passes through with no retry flag, so OpenSSL sees the end
// of the stream.
int BioRead(BIO* bio, char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t n = ::recv(SocketOf(bio), data, static_cast<size_t>(size), 0);
  if (n < 0 && WouldBlock()) BIO_set_retry_read(bio);
  return static_cast<int>(n);
}

// Flush answers 1 because send keeps nothing buffered here; every other control command answers 0.
long BioControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

// The BIO is ready at once; the descriptor is attached later by BIO_set_data in Create.
int BioCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

// Built once on first use as a function-local static; when BIO_meth_new fails, null stays cached
// and every Create returns null.
const BIO_METHOD* SocketMethod() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "vostrel socket");
    if (m == nullptr) return m;
    BIO_meth_set_write(m, BioWrite);
    BIO_meth_set_read(m, BioRead);
    BIO_meth_set_ctrl(m, BioControl);
    BIO_meth_set_create(m, BioCreate);
    return m;
  }();
  return method;
}

// Server Name Indication carries names only, so Create skips it when the host is a literal IPv4 or
// IPv6 address.
bool IsAddress(const std::string& host) {
  unsigned char bytes[16];
  return inet_pton(AF_INET, host.c_str(), bytes) == 1 || inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

CertificateProblem ProblemOf(long verify_result) {
  switch (verify_result) {
    case X509_V_OK: return CertificateProblem::kNone;
    case X509_V_ERR_CERT_HAS_EXPIRED: return CertificateProblem::kExpired;
    case X509_V_ERR_CERT_NOT_YET_VALID: return CertificateProblem::kNotYetValid;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED: return CertificateProblem::kNotTrusted;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return CertificateProblem::kWrongName;
    default: return CertificateProblem::kOther;
  }
}

// SHA-256 gives 32 bytes, so the text is 32 hex pairs with 31 colons, 95 characters; bytes 0xAB
// 0x0F give "AB:0F". Empty when the digest fails.
std::string Fingerprint(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) return "";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    if (i > 0) text += ':';
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xF];
  }
  return text;
}

}  // namespace

// Blanks and colons are dropped, then a colon goes in whenever the output length is 2 modulo 3,
// just after a full pair. "ab cd" traces as "A", "AB", "AB:C", "AB:CD". An odd digit count leaves
// a lone last digit that matches no fingerprint.
std::string NormalizedFingerprint(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == ':' || c == ' ' || c == '\t') continue;
    if (!out.empty() && out.size() % 3 == 2) out += ':';
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

std::unique_ptr<TlsSession> TlsSession::Create(int fd, const TlsOptions& options) {
  const BIO_METHOD* method = SocketMethod();
  SSL_CTX* context = method ? SSL_CTX_new(TLS_client_method()) : nullptr;
  if (context == nullptr) return nullptr;
  // The system's authorities; SSL_CERT_FILE and SSL_CERT_DIR point elsewhere.
  SSL_CTX_set_default_verify_paths(context);
  // A server that offers nothing newer than TLS 1.1 fails the handshake.
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  // The verdict is read after the handshake, so a failure can name its
  // reason and the certificate and be overruled by a trusted fingerprint.
  SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
  // The mail protocols end their answers themselves, so a close without
  // notice is an early close to them, not a truncation left unnoticed.
  SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
  // Partial writes let Write report progress through done on a non-blocking socket; a moving
  // buffer lets a retried write pass another pointer to the same bytes.
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL* ssl = SSL_new(context);
  BIO* bio = ssl ? BIO_new(method) : nullptr;
  // SSL_set1_host takes an IP address as an address to match, too.
  const bool named = bio != nullptr && SSL_set1_host(ssl, options.host.c_str()) == 1 &&
                     (IsAddress(options.host) || SSL_set_tlsext_host_name(ssl, options.host.c_str()) == 1);
  // The BIO is freed by hand here because it has not yet been handed to the SSL object.
  if (!named) {
    if (bio) BIO_free(bio);
    if (ssl) SSL_free(ssl);
    SSL_CTX_free(context);
    return nullptr;
  }
  // The descriptor rides in the BIO's data pointer, where SocketOf reads it back; the session
  // never closes it.
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
  // One BIO serves both directions; from here the SSL object owns it, and SSL_free in the
  // destructor releases it.
  SSL_set_bio(ssl, bio, bio);
  SSL_set_connect_state(ssl);
  std::vector<std::string> trusted;
  // Stored in Fingerprint's form, so CheckCertificate compares by plain string equality.
  for (const std::string& f : options.trusted_fingerprints) trusted.push_back(NormalizedFingerprint(f));
  return std::unique_ptr<TlsSession>(new TlsSession(context, ssl, std::move(trusted)));
}

TlsSession::TlsSession(ssl_ctx_st* context, ssl_st* ssl, std::vector<std::string> trusted)
    : context_(context), ssl_(ssl), trusted_(std::move(trusted)) {}

TlsSession::~TlsSession() {
  SSL_free(ssl_);
  SSL_CTX_free(context_);
}

// SSL_get_error reads the state of the last call on ssl_, so Map must run directly after that
// call.
TlsSession::Io TlsSession::Map(int rc) const {
  if (rc > 0) return Io::kDone;
  switch (SSL_get_error(ssl_, rc)) {
    case SSL_ERROR_WANT_READ: return Io::kWantRead;
    case SSL_ERROR_WANT_WRITE: return Io::kWantWrite;
    case SSL_ERROR_ZERO_RETURN: return Io::kClosed;
    // Callers zero errno before each call, so a 0 here means the socket reported nothing;
    // ECONNRESET and EPIPE also count as an ordinary close.
    case SSL_ERROR_SYSCALL:
      // An empty error queue is a plain end of the connection.
      return ERR_peek_error() == 0 && (errno == 0 || errno == ECONNRESET || errno == EPIPE) ? Io::kClosed
                                                                                          : Io::kFailed;
    default: return Io::kFailed;
  }
}

// Called again after kWantRead or kWantWrite, once the socket is ready in that direction.
TlsSession::Io TlsSession::Handshake() {
  ERR_clear_error();
  errno = 0;
  return Map(SSL_do_handshake(ssl_));
}

// Meaningful only after Handshake returned kDone. A certificate accepted by fingerprint keeps its
// problem, with failure kNone.
TlsOutcome TlsSession::CheckCertificate() const {
  TlsOutcome outcome;
  X509* certificate = SSL_get0_peer_certificate(ssl_);
  if (certificate == nullptr) {
    // A suite without a certificate proves nothing about the server.
    outcome.failure = TlsOutcome::Failure::kCertificate;
    outcome.problem = CertificateProblem::kNotTrusted;
    return outcome;
  }
  outcome.fingerprint = Fingerprint(certificate);
  // OpenSSL records the verdict during the handshake despite SSL_VERIFY_NONE, including the name
  // check set by SSL_set1_host.
  outcome.problem = ProblemOf(SSL_get_verify_result(ssl_));
  if (outcome.problem == CertificateProblem::kNone) return outcome;
  // The empty check keeps a trusted entry that normalized to "" (such as "::") from matching a
  // certificate whose digest failed.
  if (!outcome.fingerprint.empty() &&
      std::find(trusted_.begin(), trusted_.end(), outcome.fingerprint) != trusted_.end()) {
    return outcome;  // accepted by the person for this server; the reason stays visible
  }
  outcome.failure = TlsOutcome::Failure::kCertificate;
  return outcome;
}

// done is zeroed first, so it stays 0 on any result but kDone.
TlsSession::Io TlsSession::Read(char* data, size_t size, size_t& done) {
  ERR_clear_error();
  errno = 0;
  done = 0;
  const int rc = SSL_read_ex(ssl_, data, size, &done);
  return rc == 1 ? Io::kDone : Map(rc);
}

// With partial writes enabled, done may be below size; the caller sends the rest in a later call.
TlsSession::Io TlsSession::Write(const char* data, size_t size, size_t& done) {
  ERR_clear_error();
  errno = 0;
  done = 0;
  const int rc = SSL_write_ex(ssl_, data, size, &done);
  return rc == 1 ? Io::kDone : Map(rc);
}

// One attempt, result ignored; the peer's own close notice is not awaited.
void TlsSession::Shutdown() {
  ERR_clear_error();
  SSL_shutdown(ssl_);
}

}  // namespace vostrel::net
