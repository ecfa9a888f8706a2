#include "platform/pop3/pop3_client.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <deque>
#include <map>
#include <string_view>

#include "platform/net/line_socket.h"
#include "platform/net/server_address.h"

namespace vostrel::pop3 {
namespace {

using net::LineSocket;
using net::ServerAddress;
using Result = LineSocket::Result;

// RFC 1939 limits a status line to 512 octets. Message lines should stop at
// 998 plus CRLF (RFC 5322), but real mail carries far longer ones (unbroken
// HTML, base64 without breaks), so only a line beyond 1 MiB is refused.
constexpr size_t kMaxStatusLine = 512;
constexpr size_t kMaxContentLine = size_t{1} << 20;
constexpr size_t kMaxResponseBytes = size_t{1} << 30;
// A message may come a little larger than LIST said (a server that counts
// bare line feeds sends more on the wire); beyond this margin it is refused.
constexpr int64_t kListedSizeSlack = int64_t{1} << 20;
// Room taken at once for a message of the listed size; a larger answer grows
// by half again each time rather than doubling.
constexpr size_t kMaxUpFrontRoom = size_t{256} << 20;
// Guards the size list against an absurd message count from the server.
constexpr int64_t kMaxMessages = 10'000'000;
// A capability list is a few dozen short lines.
constexpr size_t kMaxCapabilities = size_t{64} << 10;

enum class Reply { kOk, kErr, kGarbage, kTimeout, kClosed, kTooLong, kTooLarge, kStopped, kFailed };

Reply FromResult(Result r) {
  switch (r) {
    case Result::kOk: return Reply::kOk;
    case Result::kTimeout: return Reply::kTimeout;
    case Result::kClosed: return Reply::kClosed;
    case Result::kTooLong: return Reply::kTooLong;
    case Result::kStopped: return Reply::kStopped;
    case Result::kFailed: return Reply::kFailed;
  }
  return Reply::kFailed;
}

bool ParseNumber(std::string_view text, int64_t& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

// Splits on blanks, dropping the line end.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) ++i;
    const size_t start = i;
    while (i < line.size() && !(line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// "n rest": the message number, one blank, and everything after it. An
// identifier is the whole rest, blanks included: cutting it at a blank
// would make two messages one.
bool SplitNumbered(std::string_view line, int64_t& number, std::string_view& rest) {
  line = WithoutLineEnd(line);
  const size_t blank = line.find_first_of(" \t");
  if (blank == std::string_view::npos || !ParseNumber(line.substr(0, blank), number)) return false;
  rest = line.substr(blank + 1);
  return !rest.empty();
}

// Reads listing lines with `split`; false on any malformed line.
template <typename Split, typename Store>
bool ParseListing(std::string_view body, Split&& split, Store&& store) {
  while (!body.empty()) {
    const size_t end = body.find('\n');
    const std::string_view line = body.substr(0, end);
    body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
    if (Words(line).empty()) continue;
    int64_t number = 0;
    std::string_view value;
    if (!split(line, number, value) || !store(number, value)) return false;
  }
  return true;
}

// "n size": the second word.
bool SplitSize(std::string_view line, int64_t& number, std::string_view& size) {
  const std::vector<std::string_view> words = Words(line);
  if (words.size() < 2 || !ParseNumber(words[0], number)) return false;
  size = words[1];
  return true;
}

// Room for `more` bytes, growing by half again so the largest answer allowed
// never makes a buffer twice its size.
void MakeRoom(std::string& body, size_t more, size_t limit) {
  const size_t needed = body.size() + more;
  if (needed <= body.capacity()) return;
  body.reserve(std::min(std::max(needed, body.capacity() + body.capacity() / 2), limit));
}

// An answer listing `count` messages, a line of at most a status line's
// length each, needs no more than this.
size_t ListingLimit(int64_t count) {
  return static_cast<size_t>(std::min<int64_t>((count + 16) * static_cast<int64_t>(kMaxStatusLine),
                                               static_cast<int64_t>(kMaxResponseBytes)));
}

// The error of a step that failed without a refusal from the server.
Pop3Error FailureError(Reply reply, Pop3Error timeout, Pop3Error closed, Pop3Error other) {
  switch (reply) {
    case Reply::kTimeout: return timeout;
    case Reply::kClosed: return closed;
    case Reply::kTooLong: return Pop3Error::kLineTooLong;
    case Reply::kTooLarge: return Pop3Error::kMailTooLarge;
    case Reply::kStopped: return Pop3Error::kCancelled;
    default: return other;
  }
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Whether a CAPA listing names the capability (RFC 2449: one a line, its
// name first, in any case); `name` in upper case.
bool ListsCapability(std::string_view listing, std::string_view name) {
  const auto same = [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; };
  while (!listing.empty()) {
    const size_t end = listing.find('\n');
    const std::vector<std::string_view> words = Words(listing.substr(0, end));
    listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
    if (!words.empty() && std::equal(words[0].begin(), words[0].end(), name.begin(), name.end(), same)) return true;
  }
  return false;
}

std::string RetrieveLine(int64_t number) { return "RETR " + std::to_string(number) + "\r\n"; }

}  // namespace

struct Pop3Client::Session {
  LineSocket socket;
  Pop3Error error = Pop3Error::kNone;
  ProgressFunction progress;
  int timeout_ms = 30000;
  std::vector<std::string> trusted_certificates;
  bool id_listing_tried = false;
  std::map<int64_t, std::string> id_listing;
  // The sizes LIST gave; they bound the messages and the listing of
  // identifiers, and stay valid on a new connection to the same mailbox.
  std::vector<int64_t> listed_sizes;
  bool sizes_listed = false;
  // Of this connection: what CAPA said, and the messages whose RETR went out
  // and whose answers are still to be read, in the order asked.
  bool capabilities_asked = false;
  bool pipelining = false;
  std::deque<int64_t> in_flight;

  void Fail(Pop3Error e) { error = e; }

  // Sends one command and reads its status line. Anything but a clean +OK or
  // -ERR leaves the stream out of step, so the connection is dropped. The
  // answers to requests sent ahead come first; they are read and dropped.
  Reply Command(const std::string& command, std::string& status) {
    status.clear();
    if (!socket.is_open()) return Reply::kClosed;
    if (const Reply r = SkipAnswers(in_flight.size()); r != Reply::kOk) return r;
    if (!command.empty()) {
      if (const Result r = socket.WriteAll(command + "\r\n"); r != Result::kOk) return Drop(FromResult(r));
    }
    return ReadStatus(status);
  }

  Reply ReadStatus(std::string& status) {
    if (const Result r = socket.ReadLine(status, kMaxStatusLine); r != Result::kOk) {
      return Drop(r == Result::kTooLong ? Reply::kGarbage : FromResult(r));
    }
    if (status.rfind("+OK", 0) == 0) return Reply::kOk;
    if (status.rfind("-ERR", 0) == 0) return Reply::kErr;
    return Drop(Reply::kGarbage);
  }

  // Reads a multi-line body up to its "." line, undoing dot-stuffing, into
  // `body` (or nowhere when null); a body beyond `limit` bytes is refused
  // with kTooLarge.
  Reply ReadBody(std::string* body, size_t limit = kMaxResponseBytes) {
    std::string line;
    size_t size = 0;
    while (true) {
      if (const Result r = socket.ReadLine(line, kMaxContentLine); r != Result::kOk) return Drop(FromResult(r));
      if (line == ".\r\n" || line == ".\n") return Reply::kOk;
      const size_t skip = line.front() == '.' ? 1 : 0;
      size += line.size() - skip;
      if (size > limit) return Drop(Reply::kTooLarge);
      if (body == nullptr) continue;
      MakeRoom(*body, line.size() - skip, limit);
      body->append(line, skip);
    }
  }

  // Reads and drops the first `count` answers in flight. A refusal is a
  // complete answer; anything else that goes wrong drops the connection.
  Reply SkipAnswers(size_t count) {
    std::string status;
    for (size_t i = 0; i < count; ++i) {
      const int64_t number = in_flight.front();
      Reply reply = ReadStatus(status);
      if (reply == Reply::kOk) reply = ReadBody(nullptr, MessageLimit(number));
      if (reply != Reply::kOk && reply != Reply::kErr) return reply;
      in_flight.pop_front();
    }
    return Reply::kOk;
  }

  // Makes message n's answer the next one due: the answers before it are
  // dropped, and when it was never asked for, all of them.
  Reply SkipTo(int64_t number) {
    const auto found = std::find(in_flight.begin(), in_flight.end(), number);
    return SkipAnswers(static_cast<size_t>(found - in_flight.begin()));
  }

  // Asks for message n unless its request is out already, and when the
  // server pipelines, for the first of `next` not yet asked for, within the
  // bounds. All lines go out in one write.
  Reply SendRequests(int64_t number, std::span<const int64_t> next) {
    std::string requests;
    if (in_flight.empty()) {
      requests = RetrieveLine(number);
      in_flight.push_back(number);
    }
    size_t bytes_ahead = 0;
    for (size_t i = 1; i < in_flight.size(); ++i) bytes_ahead += ListedSize(in_flight[i]);
    for (const int64_t n : pipelining ? next : std::span<const int64_t>()) {
      if (in_flight.size() >= kMaxRequestsInFlight) break;
      if (std::find(in_flight.begin(), in_flight.end(), n) != in_flight.end()) continue;
      if (bytes_ahead + ListedSize(n) > kMaxBytesAhead) break;
      bytes_ahead += ListedSize(n);
      requests += RetrieveLine(n);
      in_flight.push_back(n);
    }
    // An answer sent for earlier requests gets fresh time from here on, as
    // after a request written now.
    if (requests.empty()) {
      socket.StartWaiting();
    } else if (const Result r = socket.WriteAll(requests); r != Result::kOk) {
      return Drop(FromResult(r));
    }
    return Reply::kOk;
  }

  // CAPA once per connection; -ERR means a server of one request at a time.
  Reply AskCapabilities() {
    capabilities_asked = true;
    std::string status, listing;
    Reply reply = Command("CAPA", status);
    if (reply == Reply::kErr) return Reply::kOk;
    if (reply == Reply::kOk) reply = ReadBody(&listing, kMaxCapabilities);
    pipelining = reply == Reply::kOk && ListsCapability(listing, "PIPELINING");
    return reply;
  }

  // Message n's answer into `raw`, sending what may go ahead first.
  Reply ReadMessage(int64_t number, std::span<const int64_t> next, std::string& raw) {
    Reply reply = SkipTo(number);
    if (reply == Reply::kOk && !next.empty() && !capabilities_asked) reply = AskCapabilities();
    if (reply == Reply::kOk) reply = SendRequests(number, next);
    std::string status;
    if (reply == Reply::kOk) reply = ReadStatus(status);
    if (reply != Reply::kOk) {
      if (reply == Reply::kErr) in_flight.pop_front();
      return reply;
    }
    in_flight.pop_front();
    const size_t limit = MessageLimit(number);
    // Room for the listed size at once: an honest answer never regrows.
    raw.reserve(std::min({ListedSize(number) + 4096, limit, kMaxUpFrontRoom}));
    return ReadBody(&raw, limit);
  }

  // The largest answer allowed for message n: its listed size and a margin.
  size_t MessageLimit(int64_t number) const {
    if (!sizes_listed || number < 1 || number > static_cast<int64_t>(listed_sizes.size())) return kMaxResponseBytes;
    const int64_t listed = listed_sizes[static_cast<size_t>(number - 1)];
    return static_cast<size_t>(
        std::min<int64_t>(listed + listed / 2 + kListedSizeSlack, static_cast<int64_t>(kMaxResponseBytes)));
  }

  size_t ListedSize(int64_t number) const {
    if (!sizes_listed || number < 1 || number > static_cast<int64_t>(listed_sizes.size())) return 0;
    return static_cast<size_t>(listed_sizes[static_cast<size_t>(number - 1)]);
  }

  Reply Drop(Reply reply) {
    socket.Close();
    id_listing_tried = false;
    id_listing.clear();
    capabilities_asked = pipelining = false;
    in_flight.clear();
    return reply;
  }

  // Runs `read` with the progress routine watching the chunks. False when
  // the routine asked to stop before anything was sent.
  template <typename Read>
  Reply WithProgress(int stage, int64_t number, Read&& read) {
    const int shown_number = static_cast<int>(number);
    if (progress && progress(stage, shown_number, 0) == 0) return Reply::kStopped;
    if (progress) {
      socket.set_on_chunk([this, stage, shown_number](size_t bytes) {
        return progress(stage, shown_number, static_cast<int>(bytes)) != 0;
      });
    }
    const Reply reply = read();
    socket.set_on_chunk(nullptr);
    return reply;
  }

  // One fresh connection and login; kErr means a failure not worth another
  // attempt (a refused login, TLS that failed), its error already set.
  Reply Login(const ServerAddress& address, const std::string& user, const std::string& password) {
    if (const Reply reply = OpenSession(address); reply != Reply::kOk) return reply;
    // Whatever the policy said: no password in clear text beyond it.
    if (!socket.is_tls() && !net::PlainTextAllowed(address)) return Refuse(Pop3Error::kTlsRequired);
    std::string status;
    Reply reply = Command("USER " + user, status);
    if (reply == Reply::kOk) reply = Command("PASS " + password, status);
    FailLogin(reply);
    return reply;
  }

  // The connection, TLS as the server text says, and the greeting.
  Reply OpenSession(const ServerAddress& address) {
    if (const Result r = socket.Open(address.host, address.port, timeout_ms); r != Result::kOk) {
      Fail(FailureError(FromResult(r), Pop3Error::kConnectTimeout, Pop3Error::kConnectFailed,
                        Pop3Error::kConnectFailed));
      return FromResult(r);
    }
    const net::Encryption encryption = net::EncryptionFor(address, kTlsPort);
    if (encryption == net::Encryption::kImplicit) {
      if (const Reply reply = Secure(address); reply != Reply::kOk) return reply;
    }
    std::string status;
    Reply reply = Command("", status);
    if (reply == Reply::kErr) {
      Drop(reply);
      Fail(Pop3Error::kServerRejected);
      return Reply::kFailed;  // a busy server may take the next attempt
    }
    if (reply != Reply::kOk) {
      FailLogin(reply);
      return reply;
    }
    if (encryption == net::Encryption::kStartTls) return StartTls(address, /*required=*/true);
    if (encryption == net::Encryption::kStartTlsIfOffered) return StartTls(address, /*required=*/false);
    return Reply::kOk;
  }

  // STLS (RFC 2595) when CAPA offers it. Not offered goes on in plain text
  // only where that is allowed anyway: someone on the path may have struck
  // it from the listing. Offered and then refused is an error, never a way
  // back to plain text.
  Reply StartTls(const ServerAddress& address, bool required) {
    std::string status, listing;
    Reply reply = Command("CAPA", status);
    if (reply == Reply::kOk) reply = ReadBody(&listing, kMaxCapabilities);
    if (reply == Reply::kOk && ListsCapability(listing, "STLS")) {
      reply = Command("STLS", status);
      if (reply == Reply::kErr) return Refuse(Pop3Error::kTlsFailed);
    } else if (reply == Reply::kOk || reply == Reply::kErr) {
      return required ? Refuse(Pop3Error::kTlsRequired) : Reply::kOk;
    }
    if (reply != Reply::kOk) {
      FailLogin(reply);
      return reply;
    }
    return Secure(address);
  }

  // The TLS handshake and the certificate checks on the open connection.
  Reply Secure(const ServerAddress& address) {
    const Result r = socket.StartTls({.host = address.host, .trusted_fingerprints = trusted_certificates});
    if (r == Result::kOk) return Reply::kOk;
    switch (socket.tls_outcome().failure) {
      case net::TlsOutcome::Failure::kCertificate: return Refuse(Pop3Error::kCertificateRejected);
      case net::TlsOutcome::Failure::kHandshake: return Refuse(Pop3Error::kTlsFailed);
      case net::TlsOutcome::Failure::kNone: break;
    }
    FailLogin(Drop(FromResult(r)));  // a stall or a stop
    return FromResult(r);
  }

  // Ends the attempts with `e`; nothing more is sent.
  Reply Refuse(Pop3Error e) {
    Drop(Reply::kErr);
    Fail(e);
    return Reply::kErr;
  }

  void FailLogin(Reply reply) {
    switch (reply) {
      case Reply::kOk: error = Pop3Error::kNone; break;
      case Reply::kErr: Drop(reply); Fail(Pop3Error::kLoginRefused); break;
      case Reply::kTimeout: Fail(Pop3Error::kConnectTimeout); break;
      case Reply::kClosed: Fail(Pop3Error::kServerClosed); break;
      case Reply::kStopped: Fail(Pop3Error::kCancelled); break;
      default: Fail(Pop3Error::kBadReply); break;
    }
  }

  // kOk also after -ERR or an unreadable listing: then each id is asked alone.
  Reply FetchIdListing() {
    id_listing_tried = true;
    std::string status, body;
    Reply reply = Command("UIDL", status);
    if (reply == Reply::kErr) return Reply::kOk;
    if (reply != Reply::kOk) return reply;
    const size_t limit = sizes_listed ? ListingLimit(static_cast<int64_t>(listed_sizes.size())) : kMaxResponseBytes;
    reply = WithProgress(kStageIdList, 0, [&] { return ReadBody(&body, limit); });
    if (reply != Reply::kOk) return reply;
    std::map<int64_t, std::string> listing;
    const bool parsed = ParseListing(body, SplitNumbered, [&](int64_t n, std::string_view id) {
      listing.emplace(n, std::string(id));
      return true;
    });
    if (parsed) id_listing = std::move(listing);
    return Reply::kOk;
  }

  // "+OK n id" answers "UIDL n".
  Reply AskId(int64_t number, std::string& id) {
    std::string status;
    const Reply reply = Command("UIDL " + std::to_string(number), status);
    if (reply != Reply::kOk) return reply;
    int64_t answered = 0;
    std::string_view rest;
    std::string_view after = std::string_view(status).substr(3);
    if (!after.empty() && (after.front() == ' ' || after.front() == '\t')) after.remove_prefix(1);
    if (!SplitNumbered(after, answered, rest) || answered != number) {
      return Reply::kErr;
    }
    id = std::string(rest);
    return Reply::kOk;
  }

  void FailId(Reply reply) {
    Fail(FailureError(reply, Pop3Error::kIdTimeout, Pop3Error::kIdClosed, Pop3Error::kIdFailed));
  }
};

Pop3Client::Pop3Client() : session_(std::make_unique<Session>()) {}
Pop3Client::~Pop3Client() = default;

bool Pop3Client::IsConnected() const { return session_->socket.is_open(); }
bool Pop3Client::PipeliningOffered() const { return session_->pipelining; }
Pop3Error Pop3Client::LastError() const { return session_->error; }
void Pop3Client::SetProgress(ProgressFunction progress) { session_->progress = std::move(progress); }
void Pop3Client::SetTrustedCertificates(std::vector<std::string> fingerprints) {
  session_->trusted_certificates = std::move(fingerprints);
}
const net::TlsOutcome& Pop3Client::LastTls() const { return session_->socket.tls_outcome(); }
void Pop3Client::SetTicker(std::function<bool()> ticker) { session_->socket.set_on_tick(std::move(ticker)); }

void Pop3Client::Close() { session_->Drop(Reply::kClosed); }

bool Pop3Client::Connect(const std::string& server, int default_port, const std::string& user,
                         const std::string& password, int timeout_ms, int attempts) {
  Session& s = *session_;
  Close();
  s.error = Pop3Error::kNone;
  s.timeout_ms = timeout_ms;
  ServerAddress address;
  if (!net::ParseServerText(server, default_port, kTlsPort, address)) {
    s.Fail(Pop3Error::kBadAddress);
    return false;
  }
  // A line break would let the text smuggle further commands onto the wire.
  if (HasLineBreak(user) || HasLineBreak(password)) {
    s.Fail(Pop3Error::kBadCredentials);
    return false;
  }
  for (int attempt = 0; attempt < std::max(attempts, 1); ++attempt) {
    const Reply reply = s.Login(address, user, password);
    if (reply == Reply::kOk) return true;
    s.Drop(reply);
    if (reply == Reply::kErr || reply == Reply::kStopped) break;
  }
  return false;
}

bool Pop3Client::Stat(int64_t& count, int64_t& total_bytes) {
  Session& s = *session_;
  count = total_bytes = 0;
  s.error = Pop3Error::kNone;
  if (!IsConnected()) {
    s.Fail(Pop3Error::kNotConnected);
    return false;
  }
  std::string status;
  const Reply reply = s.Command("STAT", status);
  if (reply == Reply::kErr || reply == Reply::kGarbage) {
    s.Fail(Pop3Error::kStatRefused);
    return false;
  }
  if (reply != Reply::kOk) {
    s.Fail(Pop3Error::kStatOther);
    return false;
  }
  const std::vector<std::string_view> words = Words(status);
  int64_t n = 0, bytes = 0;
  if (words.size() < 3 || !ParseNumber(words[1], n) || !ParseNumber(words[2], bytes) || n > kMaxMessages) {
    s.Fail(Pop3Error::kStatRefused);
    return false;
  }
  count = n;
  total_bytes = bytes;
  return true;
}

bool Pop3Client::ListSizes(int64_t count, std::vector<int64_t>& sizes) {
  Session& s = *session_;
  sizes.clear();
  s.error = Pop3Error::kNone;
  std::string status, body;
  if (!IsConnected() || count < 0 || count > kMaxMessages) {
    s.Fail(Pop3Error::kListOther);
    return false;
  }
  Reply reply = s.Command("LIST", status);
  if (reply == Reply::kErr) {
    s.Fail(Pop3Error::kNoSuchMail);
    return false;
  }
  if (reply == Reply::kOk) {
    reply = s.WithProgress(kStageSizeList, 0, [&] { return s.ReadBody(&body, ListingLimit(count)); });
  }
  std::vector<int64_t> listed(static_cast<size_t>(count), 0);
  const bool parsed = reply == Reply::kOk && ParseListing(body, SplitSize, [&](int64_t n, std::string_view size) {
                        int64_t value = 0;
                        if (!ParseNumber(size, value)) return false;
                        if (n >= 1 && n <= count) listed[static_cast<size_t>(n - 1)] = value;
                        return true;
                      });
  if (!parsed) {
    s.Fail(Pop3Error::kListOther);
    return false;
  }
  s.listed_sizes = listed;
  s.sizes_listed = true;
  sizes = std::move(listed);
  return true;
}

bool Pop3Client::UniqueId(int64_t message_number, std::string& id) {
  Session& s = *session_;
  id.clear();
  s.error = Pop3Error::kNone;
  if (!IsConnected()) {
    s.Fail(Pop3Error::kNotConnected);
    return false;
  }
  if (!s.id_listing_tried) {
    if (const Reply reply = s.FetchIdListing(); reply != Reply::kOk) {
      s.FailId(reply);
      return false;
    }
  }
  if (const auto found = s.id_listing.find(message_number); found != s.id_listing.end()) {
    id = found->second;
    return true;
  }
  if (const Reply reply = s.AskId(message_number, id); reply != Reply::kOk) {
    id.clear();
    s.FailId(reply);
    return false;
  }
  return true;
}

bool Pop3Client::Retrieve(int64_t message_number, std::string& raw) { return Retrieve(message_number, raw, {}); }

bool Pop3Client::Retrieve(int64_t message_number, std::string& raw, std::span<const int64_t> next) {
  Session& s = *session_;
  raw.clear();
  s.error = Pop3Error::kNone;
  if (!IsConnected()) {
    s.Fail(Pop3Error::kNotConnected);
    return false;
  }
  const Reply reply =
      s.WithProgress(kStageMessage, message_number, [&] { return s.ReadMessage(message_number, next, raw); });
  if (reply == Reply::kOk) return true;
  std::string().swap(raw);
  s.Fail(FailureError(reply, Pop3Error::kRetrieveTimeout, Pop3Error::kRetrieveClosed, Pop3Error::kRetrieveFailed));
  return false;
}

void Pop3Client::Quit() {
  Session& s = *session_;
  if (!IsConnected()) return;
  std::string status;
  s.Command("QUIT", status);
  Close();
}

}  // namespace vostrel::pop3
