#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vostrel::test {

// A POP3 server on 127.0.0.1 that serves a fixed mailbox as a real one
// would, one connection after another. It reads requests as lines arrive
// and answers them in order, so a client that sends requests ahead is
// served as RFC 2449 allows; a few faults can be asked for by message.
class MailboxServer {
 public:
  struct Message {
    std::string id;
    std::string raw;  // CRLF line ends, ending in CRLF; dot-stuffed when sent
  };
  enum class Capabilities { kPipelining, kNoPipelining, kNoCapa };
  struct Options {
    Capabilities capabilities = Capabilities::kPipelining;
    std::set<int64_t> refuse_once{};    // RETR n gets -ERR the first time it is asked
    std::set<int64_t> refuse_always{};  // RETR n always gets -ERR
    int64_t close_during = 0;           // the first answer to RETR n stops halfway and the connection closes
  };

  MailboxServer(std::vector<Message> mailbox, Options options);
  ~MailboxServer();
  MailboxServer(const MailboxServer&) = delete;
  MailboxServer& operator=(const MailboxServer&) = delete;

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // Every request line received, in order, over all connections.
  std::vector<std::string> requests() const;
  // The most requests that had arrived, unanswered, when an answer went out:
  // 1 for a client that waits for each answer, more for one that pipelines.
  int most_outstanding() const { return most_outstanding_; }
  int connections() const { return connections_; }

 private:
  void Serve();
  void Converse(int fd);
  bool AwaitMore(int fd, std::string& pending);
  void HangUp(int fd, std::string& pending);
  // The answer to one request line; `close` when the connection ends after it.
  std::string Answer(const std::string& line, bool& close);
  std::string Retrieve(int64_t number, bool& close);
  bool Exists(int64_t number) const;

  std::vector<Message> mailbox_;
  Options options_;
  std::set<int64_t> refused_;  // messages whose first -ERR went out
  bool closed_during_ = false;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> most_outstanding_{0};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace vostrel::test
