#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vostrel::test {

// A one-shot protocol peer on 127.0.0.1 (POP3 or SMTP) that plays a script
// per connection, for the faults a real server will not produce on demand.
class ScriptedServer {
 public:
  // kStall stops answering but goes on reading (until the client is silent
  // for a while); kHold does the same until the client hangs up or the server
  // is stopped, however long that takes; kStopReading reads nothing more, so
  // the client's writes fill the buffers and block.
  enum class After { kNothing, kStall, kHold, kClose, kStopReading };
  // How fast a reply goes out: `bytes` at a time, one piece every `every_ms`.
  struct Pace {
    size_t bytes = 0;
    int every_ms = 0;  // 0: all at once
  };
  struct Step {
    std::string expect;  // command line awaited first, without its line end; "" reads nothing
    std::string reply;   // bytes sent back verbatim
    After after = After::kNothing;
    Pace pace{};
    int delay_ms = 0;         // waited before the reply goes out
    bool data_block = false;  // reads a whole SMTP DATA block instead of one line
    // Further command lines awaited after `expect` before the reply goes
    // out: requests a client sends without waiting for the answers.
    std::vector<std::string> expect_more{};
    // The lines awaited must be all that came before the reply. A line sent
    // beyond them (a client that did not wait) is recorded as "early: <line>"
    // and ends the script.
    bool alone = false;
  };
  using Script = std::vector<Step>;

  explicit ScriptedServer(std::vector<Script> connections);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  // A step that reads everything up to and including the end mark
  // "\r\n.\r\n", recorded as one entry exactly as it came over the wire.
  static Step DataBlock(std::string reply, int delay_ms = 0) {
    return {.expect = "", .reply = std::move(reply), .delay_ms = delay_ms, .data_block = true};
  }

  // A step awaiting exactly these lines, sent together, before it replies.
  static Step Together(std::vector<std::string> lines, std::string reply, After after = After::kNothing) {
    Step step{.expect = lines.front(), .reply = std::move(reply), .after = after};
    step.expect_more.assign(lines.begin() + 1, lines.end());
    step.alone = true;
    return step;
  }

  // Command lines received so far, in order, over all connections; a DATA
  // block is one entry.
  std::vector<std::string> received() const;
  int connections_accepted() const { return accepted_; }
  // Ends the script (call it after the client hung up) and returns all that
  // was received: the whole conversation, so a test sees nothing more came.
  std::vector<std::string> Conversation();

 private:
  void Serve(std::vector<Script> connections);
  void Play(int fd, const Script& script);
  bool ReadCommand(int fd, std::string& pending, std::string& line);
  bool ReadExpected(int fd, std::string& pending, const Step& step);
  bool NothingEarly(int fd, std::string& pending);
  bool ReadBlock(int fd, std::string& pending, std::string& block);
  bool Receive(int fd, std::string& pending);
  void Record(std::string entry);
  void WaitUntilStopped();
  void HoldOpen(int fd, std::string& pending);
  void Send(int fd, const std::string& bytes, Pace pace);

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  std::thread thread_;
};

// The greeting and the capability listing asked before logging in, which
// offers no STLS: how a POP3 server on this machine without TLS opens.
ScriptedServer::Script Pop3Greeted(ScriptedServer::Script rest);

// Pop3Greeted, then USER and PASS accepted: the usual opening of a POP3 script.
ScriptedServer::Script LoggedIn(ScriptedServer::Script rest);

}  // namespace vostrel::test
