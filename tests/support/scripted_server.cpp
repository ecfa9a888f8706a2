/*
 * A loopback TCP peer that, on a background thread, accepts one connection per script in the given
 * order and plays that script step by step: it reads the awaited command lines or a DATA block,
 * records them, sends the reply and then follows the step's After mode. What arrives is appended
 * to received_ under mutex_, so the test thread can read it at any time through received() or
 * Conversation(). The atomic stopping_ flag, set by the destructor or Conversation, is what ends
 * the polling, holding and stalling waits. The kernel picks the port before the thread starts, so
 * address() is usable right after construction.
 */
#include "tests/support/scripted_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string_view>

namespace vostrel::test {
namespace {

// Long enough for any client limit used in tests; bounds a broken test run.
constexpr int kPeerWaitMs = 5000;

// Only an event before the timeout gives true; a timeout (0) and a poll error (-1) both read as
// false.
bool WaitReadable(int fd, int timeout_ms) {
  pollfd pfd{fd, POLLIN, 0};
  return ::poll(&pfd, 1, timeout_ms) > 0;
}

bool SendAll(int fd, const char* bytes, size_t size) {
  size_t sent = 0;
  while (sent < size) {
    // MSG_NOSIGNAL makes a write to a peer that hung up fail with an error instead of raising
    // SIGPIPE in the test process.
    const ssize_t n = ::send(fd, bytes + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

ScriptedServer::Script Pop3Greeted(ScriptedServer::Script rest) {
  // The empty expect sends the greeting as soon as the connection is accepted, before anything is
  // read.
  ScriptedServer::Script script = {{"", "+OK ready\r\n"}, {"CAPA", "+OK\r\nUSER\r\nUIDL\r\n.\r\n"}};
  script.insert(script.end(), rest.begin(), rest.end());
  return script;
}

ScriptedServer::Script LoggedIn(ScriptedServer::Script rest) {
  ScriptedServer::Script script = {{"USER user", "+OK\r\n"}, {"PASS secret", "+OK logged in\r\n"}};
  script.insert(script.end(), rest.begin(), rest.end());
  // The login steps go before `rest`, then the whole is wrapped, giving greeting, CAPA, USER,
  // PASS, rest.
  return Pop3Greeted(std::move(script));
}

ScriptedServer::ScriptedServer(std::vector<Script> connections) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname then reads back.
  address.sin_port = 0;
  ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::listen(listen_fd_, 8);
  socklen_t length = sizeof(address);
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // The thread is started last, so listen_fd_ and port_ are set before Serve uses them; the
  // scripts are moved into it.
  thread_ = std::thread([this, connections = std::move(connections)]() mutable { Serve(std::move(connections)); });
}

ScriptedServer::~ScriptedServer() {
  // This ends the accept polling, HoldOpen and WaitUntilStopped within a slice; a read already
  // waiting in Receive can still take up to kPeerWaitMs.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(listen_fd_);
}

std::vector<std::string> ScriptedServer::Conversation() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  // After the join no other thread writes received_, so this copy is final.
  return received();
}

std::vector<std::string> ScriptedServer::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

void ScriptedServer::Serve(std::vector<Script> connections) {
  for (const Script& script : connections) {
    // Poll in short slices so a test that expects fewer connections ends quickly.
    bool ready = false;
    // Example: with no client, 100 slices of 50 ms end the wait after 5000 ms; a stop ends it
    // within one slice.
    for (int waited = 0; waited < kPeerWaitMs && !stopping_ && !ready; waited += 50) {
      ready = WaitReadable(listen_fd_, 50);
    }
    // The remaining scripts are dropped when no client comes or the server is stopped.
    if (!ready) return;
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) return;
    ++accepted_;
    // Connections are served one at a time: the next accept waits until this script has ended.
    Play(fd, script);
    ::close(fd);
  }
}

bool ScriptedServer::Receive(int fd, std::string& pending) {
  char buffer[4096];
  // A peer silent for kPeerWaitMs, or one that closed (recv gives 0), ends the read as false.
  if (!WaitReadable(fd, kPeerWaitMs)) return false;
  const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
  if (n <= 0) return false;
  pending.append(buffer, static_cast<size_t>(n));
  return true;
}

bool ScriptedServer::ReadCommand(int fd, std::string& pending, std::string& line) {
  while (pending.find('\n') == std::string::npos) {
    if (!Receive(fd, pending)) return false;
  }
  // Bytes after the first line end stay in pending, so lines sent together are handed out one per
  // call.
  const size_t end = pending.find('\n');
  line = pending.substr(0, end);
  pending.erase(0, end + 1);
  // Only a trailing CR is dropped, so CRLF and a bare LF both end a line.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool ScriptedServer::ReadBlock(int fd, std::string& pending, std::string& block) {
  static constexpr std::string_view kEndMark = "\r\n.\r\n";
  size_t searched = 0;
  while (true) {
    const size_t end = pending.find(kEndMark, searched);
    if (end != std::string::npos) {
      block = pending.substr(0, end + kEndMark.size());
      pending.erase(0, end + kEndMark.size());
      return true;
    }
    // Example: with 10 bytes pending the next search starts at 6, so an end mark whose first four
    // bytes already arrived is still found.
    searched = pending.size() < kEndMark.size() ? 0 : pending.size() - kEndMark.size() + 1;
    if (!Receive(fd, pending)) return false;
  }
}

bool ScriptedServer::ReadExpected(int fd, std::string& pending, const Step& step) {
  std::string line;
  if (!ReadCommand(fd, pending, line)) return false;
  Record(line);
  // The mismatching line is recorded before the script ends, so the test sees what came instead.
  if (line != step.expect) return false;
  for (const std::string& more : step.expect_more) {
    if (!ReadCommand(fd, pending, line)) return false;
    Record(line);
    if (line != more) return false;
  }
  return true;
}

// A client that sends without waiting has its lines here within a moment.
bool ScriptedServer::NothingEarly(int fd, std::string& pending) {
  constexpr int kStragglerWaitMs = 30;
  // Nothing buffered and nothing readable within 30 ms means no early line.
  if (pending.empty() && !WaitReadable(fd, kStragglerWaitMs)) return true;
  if (pending.empty() && !Receive(fd, pending)) return true;  // the client hung up
  std::string line;
  while (pending.find('\n') != std::string::npos && ReadCommand(fd, pending, line)) Record("early: " + line);
  if (!pending.empty()) Record("early: " + pending);
  // Any early bytes end the script in Play.
  return false;
}

void ScriptedServer::Record(std::string entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  received_.push_back(std::move(entry));
}

void ScriptedServer::WaitUntilStopped() {
  while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void ScriptedServer::HoldOpen(int fd, std::string& pending) {
  while (!stopping_) {
    if (!WaitReadable(fd, 50)) continue;
    if (!Receive(fd, pending)) return;  // the client hung up
    // Each complete line is recorded without a reply until the stop or a hang-up.
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
      Record(pending.substr(0, end > 0 && pending[end - 1] == '\r' ? end - 1 : end));
  }
}

void ScriptedServer::Send(int fd, const std::string& bytes, Pace pace) {
  // A zero piece size or interval sends the reply whole.
  if (pace.every_ms <= 0 || pace.bytes == 0) {
    SendAll(fd, bytes.data(), bytes.size());
    return;
  }
  // Example: a 10-byte reply with pace {4, 100} goes out as 4, 4 and 2 bytes at 0, 100 and 200 ms.
  for (size_t at = 0; at < bytes.size() && !stopping_; at += pace.bytes) {
    if (at > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pace.every_ms));
    if (!SendAll(fd, bytes.data() + at, std::min(pace.bytes, bytes.size() - at))) return;
  }
}

void ScriptedServer::Play(int fd, const Script& script) {
  std::string pending;
  for (const Step& step : script) {
    // A DATA step reads no command line first, so the DATA command needs a step of its own before
    // it.
    if (step.data_block) {
      std::string block;
      if (!ReadBlock(fd, pending, block)) return;
      Record(std::move(block));
    } else if (!step.expect.empty() && !ReadExpected(fd, pending, step)) {
      return;
    }
    // The early check comes after the awaited lines are read and before the delay and the reply.
    if (step.alone && !NothingEarly(fd, pending)) return;
    if (step.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(step.delay_ms));
    Send(fd, step.reply, step.pace);
    if (step.after == After::kClose) return;
    if (step.after == After::kStopReading) return WaitUntilStopped();
    if (step.after == After::kHold) return HoldOpen(fd, pending);
    // The stall skips the remaining steps and falls into the recording loop below, which ends
    // after kPeerWaitMs of silence or a hang-up.
    if (step.after == After::kStall) break;
  }
  // Keep recording until the client hangs up, so tests see anything re-sent.
  std::string line;
  while (ReadCommand(fd, pending, line)) Record(line);
}

}  // namespace vostrel::test
