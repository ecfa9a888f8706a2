#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/tls_session.h"

namespace vostrel::smtp {

inline constexpr int kStandardPort = 25;
// TLS from the first byte (RFC 8314).
inline constexpr int kTlsPort = 465;
// RFC 5321 4.5.3.2.6: a server may take up to 10 minutes to answer the end
// of the data (it may scan the mail first).
inline constexpr int kEndMarkReplyLimitMs = 10 * 60 * 1000;

// Why a step failed; the program words each one for the user.
enum class SmtpError {
  kNone,
  kBadRecipients,          // a recipient address is empty or holds CR, LF or NUL
  kBadSender,              // the sender address holds CR, LF or NUL
  kBadReplyAddress,        // never returned by the client: the program's own check of a reply address
  kNotConnected,           // no connection is open
  kNoRecipients,           // the envelope names no recipient
  kWriteFailed,            // a command could not be written
  kHeaderWriteFailed,      // writing the message header failed
  kTextWriteFailed,        // writing the text part failed
  kAttachmentWriteFailed,  // writing an attachment failed
  kTimeout,                // no reply in time
  kNetworkError,           // the connection failed or closed while a reply was awaited
  kBadReply,               // no status code could be read from the reply
  kRefused,                // the server answered with another code: LastReply() holds its line
  kBadServerAddress,       // the server text names no host and port
  kConnectFailed,          // no connection could be opened
  kCancelled,              // the ticker stopped the step
  kTlsRequired,            // no STARTTLS offered, and plain text is not allowed for this server
  kTlsFailed,              // the TLS handshake failed, or STARTTLS offered and then refused
  kCertificateRejected,    // the server's certificate failed its checks: LastTls() says why
};

// Who gets the mail: the sender for MAIL FROM (empty gives the null path
// "<>") and the recipients for RCPT TO, in the order they are sent. The
// caller has parsed and checked the address lists; the client only refuses
// an address that could break the command it goes into.
struct Envelope {
  std::string sender;
  std::vector<std::string> recipients;
};

// Which part of the message a piece belongs to: a failed write is reported
// as a failure of that part.
enum class MessagePart { kHeader, kText, kAttachment };

// Takes the next piece of the message, as the message says it (the client
// doubles a dot that begins a line, and adds the end mark). False when the
// piece could not be sent: the producer then stops and returns false.
using MessageSink = std::function<bool(MessagePart part, std::string_view bytes)>;
// Writes the whole message through the sink, in order. Returning false
// abandons the mail; when no write failed, it is reported as a failure of
// the part written last (the header when nothing was written).
using MessageProducer = std::function<bool(const MessageSink& write)>;

// The server's name for this computer in EHLO and HELO.
std::string LocalHostName();

// An SMTP session, one connection at a time, over TLS or in plain text as
// the server text says (see net::EncryptionFor): TLS from the first byte on
// port 465 or with "tls:", STARTTLS (RFC 3207) before anything else
// elsewhere (to a loopback host when offered), plain text only to a loopback host or with "plain:". Each reply wait
// is limited by the time-out given to Connect, except the reply to the end of
// the data (kEndMarkReplyLimitMs). A time-out, an unreadable reply, a closed
// connection or a failed write closes the connection: a late reply must never
// pass for the answer to a later command. Reconnect opens a fresh one.
class SmtpClient {
 public:
  SmtpClient();
  ~SmtpClient();
  SmtpClient(const SmtpClient&) = delete;
  SmtpClient& operator=(const SmtpClient&) = delete;

  // Closes any open connection, opens one to `server` ("host" takes
  // `default_port`, "host:port" its own, "tls:host" port 465; an optional
  // prefix as net::ParseServerText reads it) and waits for 220. Where TLS is
  // started by command: EHLO, STARTTLS, the handshake, and EHLO again. With user name
  // and password both given it greets with EHLO and logs in with AUTH LOGIN
  // or else AUTH PLAIN as offered (neither offered: no login; a login must
  // end in 235); otherwise, or when EHLO is refused, with HELO. After
  // STARTTLS the greeting is always EHLO first, its list read anew.
  bool Connect(const std::string& server, int default_port, const std::string& user,
               const std::string& password, int timeout_ms);
  // Connect again with the settings of the last Connect.
  bool Reconnect();

  // SHA-256 fingerprints of certificates the person accepted for this server
  // although they fail the checks; used by the next Connect or Reconnect.
  void SetTrustedCertificates(std::vector<std::string> fingerprints);
  // How the last TLS start went: after kCertificateRejected, the reason and
  // the fingerprint to ask about.
  const net::TlsOutcome& LastTls() const;

  // Sends one mail: MAIL FROM, RCPT TO per recipient, DATA, the message,
  // the end mark. kNone when the server accepted it. A refusal once MAIL FROM
  // was written is followed by RSET and keeps the connection.
  SmtpError Send(const Envelope& envelope, const MessageProducer& message);

  // QUIT and close; the last error stays.
  void Disconnect();
  void Close();

  bool IsConnected() const;
  // kNone after a step that succeeded.
  SmtpError LastError() const;
  // The server's last reply line as it came, without its line end (for
  // kRefused: the line of the refusal, not of the RSET after it).
  const std::string& LastReply() const;
  // Called about every 50 ms while the client waits or writes; returning
  // false stops the step as cancelled and closes the connection.
  void SetTicker(std::function<bool()> ticker);

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

}  // namespace vostrel::smtp
