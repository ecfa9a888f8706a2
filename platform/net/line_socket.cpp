#include "platform/net/line_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vostrel::net {
namespace {

constexpr size_t kChunkSize = 64 * 1024;

bool SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// The wait a step asked for: a TLS read may need a write, and back.
short EventsFor(TlsSession::Io io) { return io == TlsSession::Io::kWantWrite ? POLLOUT : POLLIN; }

TlsSession::Io PlainResult(ssize_t n, size_t& done, short blocked) {
  if (n > 0) {
    done = static_cast<size_t>(n);
    return TlsSession::Io::kDone;
  }
  if (n == 0) return TlsSession::Io::kClosed;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    return blocked == POLLOUT ? TlsSession::Io::kWantWrite : TlsSession::Io::kWantRead;
  }
  return errno == ECONNRESET || errno == EPIPE ? TlsSession::Io::kClosed : TlsSession::Io::kFailed;
}

}  // namespace

LineSocket::~LineSocket() { Close(); }

TlsSession::Io LineSocket::Receive(char* data, size_t size, size_t& done) {
  done = 0;
  if (tls_) return tls_->Read(data, size, done);
  return PlainResult(::recv(fd_, data, size, 0), done, POLLIN);
}

TlsSession::Io LineSocket::Send(const char* data, size_t size, size_t& done) {
  done = 0;
  if (tls_) return tls_->Write(data, size, done);
  return PlainResult(::send(fd_, data, size, MSG_NOSIGNAL), done, POLLOUT);
}

void LineSocket::Close() {
  if (tls_) tls_->Shutdown();
  tls_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  start_ = 0;
}

LineSocket::Result LineSocket::Tick() {
  if (!on_tick_) return Result::kOk;
  const Clock::time_point now = Clock::now();
  if (now - last_tick_ < kTickInterval) return Result::kOk;
  last_tick_ = now;
  return on_tick_() ? Result::kOk : Result::kStopped;
}

void LineSocket::StartSpan() {
  span_start_ = Clock::now();
  span_bytes_ = 0;
}

bool LineSocket::SpanDeadline(Clock::time_point& deadline) {
  if (Clock::now() >= span_start_ + timeout_) {
    if (span_bytes_ < kMinBytesPerSpan) return false;
    StartSpan();
  }
  deadline = span_start_ + timeout_;
  return true;
}

// Waits in short slices when the caller wants its ticks, so that a wait of
// the whole time limit still lets it paint and stop.
LineSocket::Result LineSocket::WaitFor(short events, Clock::time_point deadline) {
  pollfd pfd{fd_, events, 0};
  while (true) {
    if (const Result r = Tick(); r != Result::kOk) return r;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return Result::kTimeout;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (on_tick_) wait = std::min(wait, kTickInterval);
    const int rc = ::poll(&pfd, 1, static_cast<int>(wait.count()));
    if (rc > 0) return Result::kOk;
    if (rc < 0 && errno != EINTR) return Result::kFailed;
  }
}

void LineSocket::set_timeout(int timeout_ms) { timeout_ = std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 1); }

LineSocket::Result LineSocket::Open(const std::string& host, int port, int timeout_ms) {
  Close();
  tls_outcome_ = TlsOutcome{};
  set_timeout(timeout_ms);
  last_tick_ = Clock::now();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    return Result::kFailed;
  }
  const Clock::time_point deadline = Clock::now() + timeout_;
  Result result = Result::kFailed;
  for (addrinfo* a = found; a != nullptr && fd_ < 0 && result != Result::kStopped; a = a->ai_next) {
    fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd_ < 0) continue;
    if (SetNonBlocking(fd_)) {
      if (::connect(fd_, a->ai_addr, a->ai_addrlen) == 0) {
        result = Result::kOk;
      } else if (errno == EINPROGRESS) {
        result = WaitFor(POLLOUT, deadline);
        int error = 0;
        socklen_t length = sizeof(error);
        if (result == Result::kOk &&
            (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)) {
          result = Result::kFailed;
        }
      }
    }
    if (result != Result::kOk) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  freeaddrinfo(found);
  // Commands are small writes each awaiting an answer: held back for a
  // delayed acknowledgement they would cost some 40 ms apiece.
  if (result == Result::kOk) {
    const int on = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  StartSpan();  // the greeting is the first answer
  return result;
}

// A peer that stops reading fills the buffers and the write waits: like an
// answer, the write must move enough bytes in each span or it times out.
LineSocket::Result LineSocket::WriteAll(std::string_view bytes) {
  if (fd_ < 0) return Result::kClosed;
  StartSpan();
  size_t sent = 0;
  while (sent < bytes.size()) {
    size_t n = 0;
    const TlsSession::Io io = Send(bytes.data() + sent, bytes.size() - sent, n);
    if (io == TlsSession::Io::kDone) {
      sent += n;
      span_bytes_ += n;
      if (const Result r = Tick(); r != Result::kOk) return r;
    } else if (io == TlsSession::Io::kWantRead || io == TlsSession::Io::kWantWrite) {
      Clock::time_point deadline;
      if (!SpanDeadline(deadline)) return Result::kTimeout;
      if (const Result r = WaitFor(EventsFor(io), deadline); r != Result::kOk && r != Result::kTimeout) return r;
    } else {
      return io == TlsSession::Io::kClosed ? Result::kClosed : Result::kFailed;
    }
  }
  StartSpan();
  return Result::kOk;
}

LineSocket::Result LineSocket::Fill() {
  while (true) {
    char chunk[kChunkSize];
    size_t n = 0;
    const TlsSession::Io io = Receive(chunk, sizeof(chunk), n);
    if (io == TlsSession::Io::kDone) {
      if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
      }
      buffer_.append(chunk, n);
      span_bytes_ += n;
      if (on_chunk_ && !on_chunk_(n)) return Result::kStopped;
      // A fast transfer never waits; the caller still gets its ticks.
      return Tick();
    }
    if (io == TlsSession::Io::kClosed) return Result::kClosed;
    if (io == TlsSession::Io::kFailed) return Result::kFailed;
    Clock::time_point deadline;
    if (!SpanDeadline(deadline)) return Result::kTimeout;
    // At the deadline the span is judged again: enough bytes give a new one.
    if (const Result r = WaitFor(EventsFor(io), deadline); r != Result::kOk && r != Result::kTimeout) return r;
  }
}

LineSocket::Result LineSocket::StartTls(const TlsOptions& options) {
  tls_outcome_ = TlsOutcome{};
  if (fd_ < 0) return Result::kClosed;
  const auto fail = [this](Result result) {
    if (result == Result::kFailed || result == Result::kClosed) tls_outcome_.failure = TlsOutcome::Failure::kHandshake;
    Close();
    return result;
  };
  if (start_ < buffer_.size() || tls_) return fail(Result::kFailed);
  tls_ = TlsSession::Create(fd_, options);
  if (!tls_) return fail(Result::kFailed);
  // The handshake is a few small messages: all of it within one time limit.
  const Clock::time_point deadline = Clock::now() + timeout_;
  while (true) {
    const TlsSession::Io io = tls_->Handshake();
    if (io == TlsSession::Io::kDone) break;
    if (io == TlsSession::Io::kClosed) return fail(Result::kClosed);
    if (io == TlsSession::Io::kFailed) return fail(Result::kFailed);
    if (const Result r = WaitFor(EventsFor(io), deadline); r != Result::kOk) return fail(r);
  }
  const TlsOutcome outcome = tls_->CheckCertificate();
  if (outcome.failure != TlsOutcome::Failure::kNone) {
    // Nothing goes out over a connection to a server not proven.
    tls_.reset();
    fail(Result::kFailed);
    tls_outcome_ = outcome;
    return Result::kFailed;
  }
  tls_outcome_ = outcome;
  StartSpan();
  return Result::kOk;
}

LineSocket::Result LineSocket::ReadLine(std::string& line, size_t max_length) {
  line.clear();
  if (fd_ < 0) return Result::kClosed;
  size_t searched = start_;
  while (true) {
    const size_t newline = buffer_.find('\n', searched);
    if (newline != std::string::npos) {
      if (newline + 1 - start_ > max_length) return Result::kTooLong;
      line.assign(buffer_, start_, newline + 1 - start_);
      start_ = newline + 1;
      // Drop consumed bytes now and then so the buffer stays small.
      if (start_ > kChunkSize) {
        buffer_.erase(0, start_);
        start_ = 0;
      }
      return Result::kOk;
    }
    if (buffer_.size() - start_ > max_length) return Result::kTooLong;
    searched = buffer_.size();
    const size_t offset = start_;
    if (const Result r = Fill(); r != Result::kOk) return r;
    // Fill may have compacted the buffer.
    if (start_ != offset) searched -= offset;
  }
}

}  // namespace vostrel::net
