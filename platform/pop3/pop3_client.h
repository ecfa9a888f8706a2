#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/net/tls_session.h"

namespace vostrel::pop3 {

// Called while a multi-line response arrives: once with 0 bytes before it,
// then after every chunk received. Returning 0 stops the transfer, which
// fails and drops the connection.
using ProgressFunction = std::function<int(int stage, int message_number, int chunk_bytes)>;

inline constexpr int kStageSizeList = 1;
inline constexpr int kStageIdList = 2;
inline constexpr int kStageMessage = 3;
inline constexpr int kStandardPort = 110;
// TLS from the first byte (RFC 8314).
inline constexpr int kTlsPort = 995;
// Bounds on requests sent ahead. A short list of answers awaited already
// hides the round trip between them; more only wastes transfer when a run
// stops or the caller changes its mind. Eight command lines of some twelve
// octets fit any socket buffer, so writing them never waits on a server busy
// sending an answer. The messages queued behind the answer being read list at
// most 4 MiB together, above the bandwidth-delay product of a fast link with
// 50 ms of delay; a larger message is asked for only when it is due.
inline constexpr size_t kMaxRequestsInFlight = 8;
inline constexpr size_t kMaxBytesAhead = size_t{4} << 20;

// Why the last step failed; the program words each one for the user.
enum class Pop3Error {
  kNone,
  kNotConnected,     // a step asked for without a connection
  kStatRefused,      // STAT refused or its answer unreadable
  kStatOther,        // STAT failed otherwise (time-out, closed)
  kNoSuchMail,       // LIST refused
  kListOther,        // LIST failed otherwise
  kBadAddress,       // the server text names no host and port
  kConnectTimeout,   // no connection or answer in time while logging in
  kConnectFailed,    // no connection could be opened
  kServerClosed,     // the server closed the connection while logging in
  kServerRejected,   // the greeting was -ERR
  kBadReply,         // an unreadable answer while logging in
  kLoginRefused,     // USER or PASS refused
  kBadCredentials,   // user name or password holds a line break
  kIdFailed,         // the identifier was refused or unreadable
  kIdTimeout,
  kIdClosed,
  kRetrieveFailed,   // RETR refused or its answer unreadable
  kRetrieveTimeout,
  kRetrieveClosed,
  kLineTooLong,      // the server sent a line beyond its bound
  kMailTooLarge,     // a message much larger than its listed size
  kCancelled,        // the ticker or the progress routine stopped the step
  kTlsRequired,      // no TLS offered, and plain text is not allowed for this server
  kTlsFailed,        // the TLS handshake failed, or STLS offered and then refused
  kCertificateRejected,  // the server's certificate failed its checks: LastTls() says why
};

// A POP3 session, over TLS or in plain text as the server text says (see
// net::EncryptionFor): TLS from the first byte on port 995 or with "tls:",
// STLS before the password elsewhere (to a loopback host when offered),
// plain text only to a loopback host or with "plain:". Every wait is limited by the timeout given to Connect. A step that fails by a stall, an early close or an unreadable reply
// drops the connection, so nothing is re-sent on a connection out of step.
class Pop3Client {
 public:
  Pop3Client();
  ~Pop3Client();
  Pop3Client(const Pop3Client&) = delete;
  Pop3Client& operator=(const Pop3Client&) = delete;

  // Opens the connection and logs in with USER/PASS. `server` is "host" or
  // "host:port", with an optional prefix (net::ParseServerText); "tls:host"
  // takes port 995. Up to `attempts` fresh connections are tried when the network
  // or the server fails; a refused login is not retried.
  bool Connect(const std::string& server, int default_port, const std::string& user,
               const std::string& password, int timeout_ms, int attempts);

  bool Stat(int64_t& count, int64_t& total_bytes);
  // Fills `sizes` with exactly `count` entries; entry n-1 is message n's size.
  bool ListSizes(int64_t count, std::vector<int64_t>& sizes);
  // Served from one UIDL listing per connection, else by "UIDL n". The
  // identifier is the whole rest of its line after the number and one blank.
  bool UniqueId(int64_t message_number, std::string& id);
  // The message exactly as sent after dot-unstuffing, line ends kept, without
  // the status line. Empty after a failure. After ListSizes, an answer much
  // larger than its listed size is refused before it is held.
  bool Retrieve(int64_t message_number, std::string& raw);
  // The same, where `next` are the messages the caller will retrieve after
  // this one, in that order. When the server announced PIPELINING, requests
  // for the first of them go out before this answer is read, bounded by
  // kMaxRequestsInFlight and kMaxBytesAhead; the caller then retrieves them in
  // that order. Answers are read strictly in the order asked: a number that
  // is not the next answer due has the answers before it read and dropped, so
  // no message's bytes are ever handed out as another's. A refusal fails that
  // message alone; a stall, an early close or an unreadable answer drops the
  // connection with every request in flight.
  bool Retrieve(int64_t message_number, std::string& raw, std::span<const int64_t> next);
  void Quit();
  void Close();

  // SHA-256 fingerprints of certificates the person accepted for this server
  // although they fail the checks; used by the next Connect.
  void SetTrustedCertificates(std::vector<std::string> fingerprints);
  // How the last TLS start went: after kCertificateRejected, the reason and
  // the fingerprint to ask about.
  const net::TlsOutcome& LastTls() const;

  bool IsConnected() const;
  // Whether this connection's server announced PIPELINING. CAPA is asked
  // once per connection, by the first Retrieve that has messages to follow,
  // so one-at-a-time callers spend no round trip on it; false until then.
  bool PipeliningOffered() const;
  // kNone after a step that succeeded.
  Pop3Error LastError() const;
  void SetProgress(ProgressFunction progress);
  // Called about every 50 ms while the client waits or a transfer lasts;
  // returning false stops the step as cancelled and drops the connection.
  void SetTicker(std::function<bool()> ticker);

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

}  // namespace vostrel::pop3
