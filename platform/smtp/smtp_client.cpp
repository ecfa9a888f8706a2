#include "platform/smtp/smtp_client.h"

#include <unistd.h>

#include <algorithm>
#include <optional>

#include "platform/net/line_socket.h"
#include "platform/net/server_address.h"
#include "platform/text/base64.h"

namespace vostrel::smtp {
namespace {

using net::LineSocket;
using Result = LineSocket::Result;

// RFC 5321 bounds a reply line at 512 octets; a little more is tolerated.
constexpr size_t kMaxReplyLine = 2048;
// A multi-line reply (EHLO's list) is short; a server that never ends one is
// treated as unreadable.
constexpr int kMaxReplyLines = 512;
// The message goes out in pieces of about this size.
constexpr size_t kFlushBytes = 64 * 1024;

std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The code of "250", "250 text" or "250-text" (`more` for the last form);
// -1 for a line that is no reply line.
int ReplyCode(std::string_view line, bool& more) {
  more = false;
  if (line.size() < 3 || line[0] < '2' || line[0] > '5' || !IsDigit(line[1]) || !IsDigit(line[2])) return -1;
  if (line.size() > 3) {
    if (line[3] == '-') {
      more = true;
    } else if (line[3] != ' ') {
      return -1;
    }
  }
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// A line break or NUL would end the command early and smuggle in another.
bool BreaksCommand(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
  });
}

// Whether EHLO's list names the extension (its keyword first, any case).
bool Offers(const std::vector<std::string>& ehlo_lines, std::string_view keyword) {
  return std::any_of(ehlo_lines.begin(), ehlo_lines.end(), [keyword](const std::string& line) {
    const std::vector<std::string_view> words = Words(line);
    return !words.empty() && SameLetters(words[0], keyword);
  });
}

// An EHLO sent in plain text: whether it was answered 250, and its list.
struct EhloAnswer {
  bool accepted = false;
  std::vector<std::string> lines;
};

struct AuthOffer {
  bool login = false;
  bool plain = false;
};

// The mechanisms of EHLO's "AUTH LOGIN PLAIN" line, or of the older
// "AUTH=LOGIN" form some servers still send.
AuthOffer ReadAuthOffer(const std::vector<std::string>& ehlo_lines) {
  AuthOffer offer;
  for (const std::string& line : ehlo_lines) {
    std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
    if (words[0].size() > 5 && SameLetters(words[0].substr(0, 5), "AUTH=")) {
      words[0].remove_prefix(5);
    } else if (SameLetters(words[0], "AUTH")) {
      words.erase(words.begin());
    } else {
      continue;
    }
    for (std::string_view mechanism : words) {
      offer.login = offer.login || SameLetters(mechanism, "LOGIN");
      offer.plain = offer.plain || SameLetters(mechanism, "PLAIN");
    }
  }
  return offer;
}

SmtpError ReadFailure(Result r) {
  switch (r) {
    case Result::kTimeout: return SmtpError::kTimeout;
    case Result::kTooLong: return SmtpError::kBadReply;
    case Result::kStopped: return SmtpError::kCancelled;
    default: return SmtpError::kNetworkError;
  }
}

SmtpError PartFailure(MessagePart part) {
  switch (part) {
    case MessagePart::kHeader: return SmtpError::kHeaderWriteFailed;
    case MessagePart::kText: return SmtpError::kTextWriteFailed;
    case MessagePart::kAttachment: return SmtpError::kAttachmentWriteFailed;
  }
  return SmtpError::kWriteFailed;
}

// Streams the message after DATA: doubles a dot that begins a line and sends
// in large pieces, flushing at each change of part so that a failed write is
// charged to the part its bytes belonged to.
class DataWriter {
 public:
  explicit DataWriter(LineSocket& socket) : socket_(socket) { buffer_.reserve(2 * kFlushBytes); }

  bool Write(MessagePart part, std::string_view bytes) {
    if (failure_ != Result::kOk) return false;
    if (part != part_ && !Flush()) return false;
    part_ = part;
    // A large piece goes out in slices: the buffer never holds a copy of it.
    while (!bytes.empty()) {
      const size_t slice = std::min(bytes.size(), kFlushBytes);
      Stuff(bytes.substr(0, slice));
      bytes.remove_prefix(slice);
      if (buffer_.size() >= kFlushBytes && !Flush()) return false;
    }
    return true;
  }

  bool Finish() {
    buffer_ += "\r\n.\r\n";
    return Flush();
  }

  MessagePart part() const { return part_; }
  Result failure() const { return failure_; }

 private:
  void Stuff(std::string_view bytes) {
    while (!bytes.empty()) {
      if (at_line_start_ && bytes.front() == '.') buffer_ += '.';
      const size_t newline = bytes.find('\n');
      const size_t take = newline == bytes.npos ? bytes.size() : newline + 1;
      buffer_.append(bytes.substr(0, take));
      at_line_start_ = newline != bytes.npos;
      bytes.remove_prefix(take);
    }
  }

  bool Flush() {
    if (buffer_.empty()) return true;
    failure_ = socket_.WriteAll(buffer_);
    buffer_.clear();
    return failure_ == Result::kOk;
  }

  LineSocket& socket_;
  std::string buffer_;
  MessagePart part_ = MessagePart::kHeader;
  bool at_line_start_ = true;
  Result failure_ = Result::kOk;
};

}  // namespace

std::string LocalHostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof(name) - 1) != 0) return "localhost";
  const std::string_view text(name);
  constexpr std::string_view kAllowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-.";
  if (text.empty() || text.find_first_not_of(kAllowed) != text.npos) return "localhost";
  return std::string(text);
}

struct SmtpClient::Session {
  struct Settings {
    std::string server;
    int default_port = kStandardPort;
    std::string user;
    std::string password;
    int timeout_ms = 2000;
  };

  LineSocket socket;
  SmtpError error = SmtpError::kNone;
  std::string last_reply;
  std::optional<Settings> settings;
  std::vector<std::string> trusted_certificates;

  SmtpError Fail(SmtpError e) {
    error = e;
    return e;
  }

  // The connection is out of step or gone: it is not used again.
  SmtpError Drop(SmtpError e) {
    socket.Close();
    return Fail(e);
  }

  // Reads one reply up to its last line; `texts` gets each line after its code.
  SmtpError ReadReply(int& code, std::vector<std::string>* texts = nullptr) {
    code = -1;
    std::string line;
    for (int n = 0; n < kMaxReplyLines; ++n) {
      if (const Result r = socket.ReadLine(line, kMaxReplyLine); r != Result::kOk) return Drop(ReadFailure(r));
      const std::string_view text = WithoutLineEnd(line);
      last_reply.assign(text);
      bool more = false;
      code = ReplyCode(text, more);
      if (code < 0) return Drop(SmtpError::kBadReply);
      if (texts) texts->emplace_back(text.substr(std::min<size_t>(4, text.size())));
      if (!more) return SmtpError::kNone;
    }
    return Drop(SmtpError::kBadReply);
  }

  // Sends a command and reads its reply; kRefused for any code but the ones
  // expected, which keeps the connection.
  SmtpError Command(std::string_view command, int expected, int also_expected = -1,
                    std::vector<std::string>* texts = nullptr) {
    const std::string line = std::string(command) + "\r\n";
    if (const Result r = socket.WriteAll(line); r != Result::kOk) {
      return Drop(r == Result::kStopped ? SmtpError::kCancelled : SmtpError::kWriteFailed);
    }
    int code = -1;
    if (const SmtpError e = ReadReply(code, texts); e != SmtpError::kNone) return e;
    return code == expected || code == also_expected ? SmtpError::kNone : Fail(SmtpError::kRefused);
  }

  SmtpError LogIn(const AuthOffer& offer, const std::string& user, const std::string& password) {
    if (offer.login) {
      SmtpError e = Command("AUTH LOGIN", 334);
      if (e == SmtpError::kNone) e = Command(text::EncodeBase64(user), 334);
      if (e == SmtpError::kNone) e = Command(text::EncodeBase64(password), 235);
      return e;
    }
    if (offer.plain) {
      return Command("AUTH PLAIN " + text::EncodeBase64(std::string(1, '\0') + user + '\0' + password), 235);
    }
    return SmtpError::kNone;
  }

  // EHLO when logging in, and always after STARTTLS (RFC 3207: the list
  // before it may have been forged); HELO otherwise or when EHLO is refused.
  // `plain_ehlo` is the answer to an EHLO already sent in plain text to learn
  // whether TLS is offered: it serves the login, and is not asked again.
  SmtpError Greet(const Settings& s, bool started_tls, const std::optional<EhloAnswer>& plain_ehlo) {
    const std::string host = LocalHostName();
    const bool log_in = !s.user.empty() && !s.password.empty();
    if (log_in && plain_ehlo && plain_ehlo->accepted) return LogIn(ReadAuthOffer(plain_ehlo->lines), s.user, s.password);
    if ((log_in || started_tls) && !plain_ehlo) {
      std::vector<std::string> ehlo_lines;
      const SmtpError e = Command("EHLO " + host, 250, -1, &ehlo_lines);
      if (e == SmtpError::kNone) return log_in ? LogIn(ReadAuthOffer(ehlo_lines), s.user, s.password) : e;
      if (e != SmtpError::kRefused) return e;
    }
    return Command("HELO " + host, 250);
  }

  // The connection, TLS from the first byte when asked for, and the 220.
  SmtpError OpenConnection(const net::ServerAddress& address, net::Encryption encryption) {
    if (const Result r = socket.Open(address.host, address.port, settings->timeout_ms); r != Result::kOk) {
      return Fail(r == Result::kStopped ? SmtpError::kCancelled
                  : r == Result::kTimeout ? SmtpError::kTimeout
                                          : SmtpError::kConnectFailed);
    }
    if (encryption == net::Encryption::kImplicit) {
      if (const SmtpError e = Secure(address); e != SmtpError::kNone) return e;
    }
    int code = -1;
    if (const SmtpError e = ReadReply(code); e != SmtpError::kNone) return e;
    return code == 220 ? SmtpError::kNone : Fail(SmtpError::kRefused);
  }

  // STARTTLS when EHLO offers it. Not offered goes on in plain text only
  // where that is allowed anyway: someone on the path may have struck it
  // from the list. Offered and then refused or failing is an error too,
  // never a way back to plain text. Without TLS, `plain_ehlo` keeps the
  // answer for the greeting.
  SmtpError StartTls(const net::ServerAddress& address, bool required, std::optional<EhloAnswer>& plain_ehlo) {
    EhloAnswer answer;
    SmtpError e = Command("EHLO " + LocalHostName(), 250, -1, &answer.lines);
    answer.accepted = e == SmtpError::kNone;
    if (e == SmtpError::kRefused || (e == SmtpError::kNone && !Offers(answer.lines, "STARTTLS"))) {
      if (required) return Drop(SmtpError::kTlsRequired);
      plain_ehlo = std::move(answer);
      return SmtpError::kNone;
    }
    if (e == SmtpError::kNone) e = Command("STARTTLS", 220);
    if (e == SmtpError::kRefused) return Drop(SmtpError::kTlsFailed);
    return e == SmtpError::kNone ? Secure(address) : e;
  }

  // The TLS handshake and the certificate checks on the open connection.
  SmtpError Secure(const net::ServerAddress& address) {
    const Result r = socket.StartTls({.host = address.host, .trusted_fingerprints = trusted_certificates});
    if (r == Result::kOk) return SmtpError::kNone;
    switch (socket.tls_outcome().failure) {
      case net::TlsOutcome::Failure::kCertificate: return Drop(SmtpError::kCertificateRejected);
      case net::TlsOutcome::Failure::kHandshake: return Drop(SmtpError::kTlsFailed);
      case net::TlsOutcome::Failure::kNone: break;
    }
    return Drop(r == Result::kStopped ? SmtpError::kCancelled
                : r == Result::kTimeout ? SmtpError::kTimeout
                                        : SmtpError::kTlsFailed);
  }

  SmtpError Handshake(const net::ServerAddress& address) {
    const net::Encryption encryption = net::EncryptionFor(address, kTlsPort);
    SmtpError e = OpenConnection(address, encryption);
    const bool by_command =
        encryption == net::Encryption::kStartTls || encryption == net::Encryption::kStartTlsIfOffered;
    std::optional<EhloAnswer> plain_ehlo;
    if (e == SmtpError::kNone && by_command) {
      e = StartTls(address, encryption == net::Encryption::kStartTls, plain_ehlo);
    }
    // Whatever the policy said: nothing, a password least of all, goes out
    // in plain text beyond it.
    if (e == SmtpError::kNone && !socket.is_tls() && !net::PlainTextAllowed(address)) e = SmtpError::kTlsRequired;
    if (e == SmtpError::kNone) e = Greet(*settings, socket.is_tls() && by_command, plain_ehlo);
    return e;
  }

  bool Open() {
    socket.Close();
    error = SmtpError::kNone;
    last_reply.clear();
    net::ServerAddress address;
    if (!net::ParseServerText(settings->server, settings->default_port, kTlsPort, address)) {
      Fail(SmtpError::kBadServerAddress);
      return false;
    }
      const SmtpError e = Handshake(address);
    // A refused EHLO that HELO made good is no failure.
    if (e == SmtpError::kNone) {
      error = SmtpError::kNone;
      return true;
    }
    Drop(e);
    return false;
  }

  SmtpError WriteMessage(const MessageProducer& message) {
    DataWriter writer(socket);
    const MessageSink sink = [&writer](MessagePart part, std::string_view bytes) { return writer.Write(part, bytes); };
    if ((!message || message(sink)) && writer.Finish()) return SmtpError::kNone;
    // Half a message is on the wire: only closing the connection keeps the
    // server from taking it as a whole one.
    return Drop(writer.failure() == Result::kStopped ? SmtpError::kCancelled : PartFailure(writer.part()));
  }

  // The server may check the whole mail before it answers the end mark; a
  // mail reported failed after a short wait would be sent twice.
  SmtpError AwaitAcceptance() {
    socket.set_timeout(kEndMarkReplyLimitMs);
    int code = -1;
    const SmtpError e = ReadReply(code);
    socket.set_timeout(settings->timeout_ms);
    if (e != SmtpError::kNone) return e;
    return code == 250 ? SmtpError::kNone : Fail(SmtpError::kRefused);
  }

  // RSET after a refusal; the refusal stays the error and the last reply.
  // A connection that does not take RSET cleanly is closed.
  void Reset() {
    if (!socket.is_open()) return;
    const SmtpError kept_error = error;
    const std::string kept_reply = last_reply;
    int code = -1;
    if (socket.WriteAll("RSET\r\n") != Result::kOk || ReadReply(code) != SmtpError::kNone || code != 250) {
      socket.Close();
    }
    error = kept_error;
    last_reply = kept_reply;
  }
};

SmtpClient::SmtpClient() : session_(std::make_unique<Session>()) {}
SmtpClient::~SmtpClient() = default;

bool SmtpClient::IsConnected() const { return session_->socket.is_open(); }
SmtpError SmtpClient::LastError() const { return session_->error; }
const std::string& SmtpClient::LastReply() const { return session_->last_reply; }
void SmtpClient::SetTicker(std::function<bool()> ticker) { session_->socket.set_on_tick(std::move(ticker)); }
void SmtpClient::Close() { session_->socket.Close(); }
void SmtpClient::SetTrustedCertificates(std::vector<std::string> fingerprints) {
  session_->trusted_certificates = std::move(fingerprints);
}
const net::TlsOutcome& SmtpClient::LastTls() const { return session_->socket.tls_outcome(); }

bool SmtpClient::Connect(const std::string& server, int default_port, const std::string& user,
                         const std::string& password, int timeout_ms) {
  session_->settings = Session::Settings{server, default_port, user, password, timeout_ms};
  return session_->Open();
}

bool SmtpClient::Reconnect() {
  if (!session_->settings) {
    Close();
    session_->Fail(SmtpError::kNotConnected);
    return false;
  }
  return session_->Open();
}

SmtpError SmtpClient::Send(const Envelope& envelope, const MessageProducer& message) {
  Session& s = *session_;
  s.error = SmtpError::kNone;
  for (const std::string& recipient : envelope.recipients) {
    if (recipient.empty() || BreaksCommand(recipient)) return s.Fail(SmtpError::kBadRecipients);
  }
  if (BreaksCommand(envelope.sender)) return s.Fail(SmtpError::kBadSender);
  if (!IsConnected()) return s.Fail(SmtpError::kNotConnected);
  if (envelope.recipients.empty()) return s.Fail(SmtpError::kNoRecipients);
  SmtpError e = s.Command("MAIL FROM:<" + envelope.sender + ">", 250);
  for (const std::string& recipient : envelope.recipients) {
    // 251: not local, but the server forwards it.
    if (e == SmtpError::kNone) e = s.Command("RCPT TO:<" + recipient + ">", 250, 251);
  }
  if (e == SmtpError::kNone) e = s.Command("DATA", 354);
  if (e == SmtpError::kNone) e = s.WriteMessage(message);
  if (e == SmtpError::kNone) e = s.AwaitAcceptance();
  if (e != SmtpError::kNone) s.Reset();
  return e;
}

void SmtpClient::Disconnect() {
  Session& s = *session_;
  if (s.socket.is_open() && s.socket.WriteAll("QUIT\r\n") == Result::kOk) {
    std::string ignored;
    s.socket.ReadLine(ignored, kMaxReplyLine);
  }
  Close();
}

}  // namespace vostrel::smtp
