/*
 * Serves a fixed POP3 mailbox on a loopback port from one background thread, one connection at a
 * time. The constructor binds to port 0, reads back the port the system chose, then starts Serve.
 * Serve accepts each connection and hands it to Converse, which splits incoming bytes into request
 * lines, logs them under the mutex for requests(), and sends the reply Answer builds. Retrieve
 * adds the faults set in the options. The destructor sets stopping_, which every wait loop checks
 * at least every 50 ms, then joins the thread.
 */
#include "tests/support/mailbox_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vostrel::test {
namespace {

// Bounds a client that hangs: the connection is given up after this silence.
constexpr int kSilenceMs = 10000;

// send may write only part of the buffer, so it loops. MSG_NOSIGNAL makes a closed peer give an
// error instead of a SIGPIPE that would end the test process.
bool SendAll(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Appends what has arrived, if anything; false when nothing had or the
// client hung up.
bool ReadSome(int fd, std::string& pending) {
  // A timeout of 0 means this only takes what is already there and never blocks.
  pollfd pfd{fd, POLLIN, 0};
  if (::poll(&pfd, 1, 0) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  pending.append(buffer, static_cast<size_t>(n));
  return true;
}

// "COMMAND argument" split at the first blank; the command in upper case.
void SplitRequest(const std::string& line, std::string& command, std::string& argument) {
  // Only the command is upper-cased, so "retr 1" matches RETR. The argument keeps everything after
  // the first blank; with no blank it is empty.
  const size_t blank = line.find(' ');
  command = line.substr(0, blank);
  argument = blank == std::string::npos ? "" : line.substr(blank + 1);
  std::transform(command.begin(), command.end(), command.begin(), [](unsigned char c) { return std::toupper(c); });
}

bool ParseNumber(const std::string& text, int64_t& number) {
  // The whole argument must be a number, so "" or "1 " gives false.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  return ec == std::errc() && end == text.data() + text.size();
}

// The multi-line form: a dot doubled at each line start, then the end mark.
std::string DotStuffed(const std::string& raw) {
  std::string out;
  out.reserve(raw.size() + raw.size() / 64 + 8);
  bool line_start = true;
  for (const char c : raw) {
    // A dot at a line start is doubled so the client cannot take it for the end mark. The raw mail
    // starts at a line start.
    if (line_start && c == '.') out += '.';
    out += c;
    line_start = c == '\n';
  }
  // The raw mail ends in CRLF, so the end mark stands on its own line.
  return out + ".\r\n";
}

}  // namespace

MailboxServer::MailboxServer(std::vector<Message> mailbox, Options options)
    : mailbox_(std::move(mailbox)), options_(std::move(options)) {
  // The address stays zeroed apart from family and host, so the port is 0 and the system picks
  // one.
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listen_fd_, 8);
  socklen_t length = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // The thread starts last, so port_ and the socket are ready before Serve runs.
  thread_ = std::thread([this] { Serve(); });
}

MailboxServer::~MailboxServer() {
  // Serve and Converse both check stopping_, so join returns within about 50 ms, even while a
  // client is silent.
  stopping_ = true;
  thread_.join();
  ::close(listen_fd_);
}

std::vector<std::string> MailboxServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void MailboxServer::Serve() {
  while (!stopping_) {
    pollfd pfd{listen_fd_, POLLIN, 0};
    // The 50 ms timeout lets the loop notice stopping_ between connections.
    if (::poll(&pfd, 1, 50) <= 0) continue;
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    ++connections_;
    Converse(fd);
    ::close(fd);
  }
}

void MailboxServer::Converse(int fd) {
  if (!SendAll(fd, "+OK mailbox ready\r\n")) return;
  std::string pending;
  while (!stopping_) {
    // Nothing is answered until a full line, ending in LF, has arrived.
    size_t end = pending.find('\n');
    if (end == std::string::npos) {
      if (!AwaitMore(fd, pending)) return;
      continue;
    }
    // Whatever else has arrived counts as sent before this answer.
    while (ReadSome(fd, pending)) continue;
    // The line being answered is counted too, so a client that waits for each answer gives 1.
    const int outstanding = static_cast<int>(std::count(pending.begin(), pending.end(), '\n'));
    // Only this thread writes the value, so the separate load and store cannot lose an update.
    most_outstanding_ = std::max(most_outstanding_.load(), outstanding);
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    // Both CRLF and bare LF line ends are accepted; the logged line has neither.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(line);
    }
    bool close = false;
    // Answer sets `close` for QUIT and for a cut-off retrieve.
    if (!SendAll(fd, Answer(line, close))) return;
    if (close) return HangUp(fd, pending);
  }
}

// Waits in short slices, so stopping the server ends a silent connection soon.
bool MailboxServer::AwaitMore(int fd, std::string& pending) {
  // At most kSilenceMs in total: 200 slices of 50 ms.
  for (int waited = 0; waited < kSilenceMs && !stopping_; waited += 50) {
    pollfd pfd{fd, POLLIN, 0};
    // Returns false when the client has hung up, which ends the conversation.
    if (::poll(&pfd, 1, 50) > 0) return ReadSome(fd, pending);
  }
  return false;
}

// A clean close: the client reads all that was sent, then the end. Closing
// with requests still unread would reset the connection instead.
void MailboxServer::HangUp(int fd, std::string& pending) {
  ::shutdown(fd, SHUT_WR);
  while (AwaitMore(fd, pending)) pending.clear();
}

bool MailboxServer::Exists(int64_t number) const {
  // Message numbers start at 1.
  return number >= 1 && number <= static_cast<int64_t>(mailbox_.size());
}

std::string MailboxServer::Answer(const std::string& line, bool& close) {
  std::string command, argument;
  SplitRequest(line, command, argument);
  int64_t number = 0;
  // Any command may carry a number; only the commands below that need one use it.
  const bool numbered = ParseNumber(argument, number);
  // Any user and any password is accepted.
  if (command == "USER" || command == "PASS") return "+OK\r\n";
  if (command == "QUIT") {
    close = true;
    return "+OK bye\r\n";
  }
  if (command == "CAPA") {
    if (options_.capabilities == Capabilities::kNoCapa) return "-ERR unknown command\r\n";
    const bool pipelining = options_.capabilities == Capabilities::kPipelining;
    return std::string("+OK\r\nTOP\r\nUSER\r\nUIDL\r\n") + (pipelining ? "PIPELINING\r\n" : "") + ".\r\n";
  }
  if (command == "STAT") {
    size_t total = 0;
    for (const Message& m : mailbox_) total += m.raw.size();
    return "+OK " + std::to_string(mailbox_.size()) + " " + std::to_string(total) + "\r\n";
  }
  // With an argument, LIST and UIDL answer one line and echo the argument as sent: "LIST 2" gives
  // "+OK 2 <size of message 2>".
  if ((command == "LIST" || command == "UIDL") && !argument.empty()) {
    if (!numbered || !Exists(number)) return "-ERR no such message\r\n";
    const Message& m = mailbox_[number - 1];
    return "+OK " + argument + " " + (command == "LIST" ? std::to_string(m.raw.size()) : m.id) + "\r\n";
  }
  if (command == "LIST" || command == "UIDL") {
    std::string listing = "+OK\r\n";
    for (size_t i = 0; i < mailbox_.size(); ++i)
      listing += std::to_string(i + 1) + " " +
                 (command == "LIST" ? std::to_string(mailbox_[i].raw.size()) : mailbox_[i].id) + "\r\n";
    return listing + ".\r\n";
  }
  // RETR with no number, a bad number or an unknown message gets -ERR.
  if (command == "RETR" && numbered && Exists(number)) return Retrieve(number, close);
  if (command == "RETR") return "-ERR no such message\r\n";
  return "-ERR unknown command\r\n";
}

std::string MailboxServer::Retrieve(int64_t number, bool& close) {
  // refuse_always wins. For refuse_once, set::insert reports true only the first time, so only the
  // first RETR n is refused and later ones are served.
  if (options_.refuse_always.count(number) || (options_.refuse_once.count(number) && refused_.insert(number).second))
    return "-ERR cannot read that message now\r\n";
  const std::string body = DotStuffed(mailbox_[number - 1].raw);
  // The size given is that of the raw mail, not of the dot-stuffed text sent.
  const std::string status = "+OK " + std::to_string(mailbox_[number - 1].raw.size()) + " octets\r\n";
  // closed_during_ is never reset, so across all connections only the first RETR of that message
  // is cut off. It sends half of the stuffed body with no end mark, then closes.
  if (number == options_.close_during && !closed_during_) {
    closed_during_ = true;
    close = true;
    return status + body.substr(0, body.size() / 2);
  }
  return status + body;
}

}  // namespace vostrel::test
