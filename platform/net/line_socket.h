#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/tls_session.h"

namespace vostrel::net {

// A TCP connection read line by line, for the mail protocol clients.
//
// Every wait is bounded by the time limit, and so is every transfer: each
// span of that length must move at least kMinBytesPerSpan octets or finish
// the transfer, so a peer that trickles a byte now and then (or reads one now
// and then) times out like one that is silent. This holds for an answer read
// after each command and for every write alike, in plain text or over TLS.
class LineSocket {
 public:
  enum class Result { kOk, kTimeout, kClosed, kTooLong, kStopped, kFailed };
  static constexpr size_t kMinBytesPerSpan = 1024;

  LineSocket() = default;
  ~LineSocket();
  LineSocket(const LineSocket&) = delete;
  LineSocket& operator=(const LineSocket&) = delete;

  Result Open(const std::string& host, int port, int timeout_ms);
  // Makes the open connection TLS: the handshake within the time limit, then
  // the server's certificate checked against the system's authorities and
  // `options`. kFailed with tls_outcome() saying why when the handshake or
  // the certificate fails; a failure closes the connection. Refused when the
  // peer sent bytes not read yet: after STLS/STARTTLS they would be plain
  // text slipped in ahead of the encryption.
  Result StartTls(const TlsOptions& options);
  bool is_tls() const { return tls_ != nullptr; }
  // How the last StartTls went; reset by Open.
  const TlsOutcome& tls_outcome() const { return tls_outcome_; }
  // Changes the time limit for the waits from here on (a reply that may come
  // late, for one). Open sets it anew.
  void set_timeout(int timeout_ms);
  void Close();
  bool is_open() const { return fd_ >= 0; }

  // Sends the bytes; the answer awaited from here on gets fresh time.
  Result WriteAll(std::string_view bytes);

  // The answer awaited from here on gets fresh time, as after WriteAll: for
  // an answer to a request written earlier, read after the caller's pause.
  void StartWaiting() { StartSpan(); }

  // Reads one line including its line end ("\n" or "\r\n", kept as sent).
  // A line longer than `max_length` octets is kTooLong.
  Result ReadLine(std::string& line, size_t max_length);

  // Called with the byte count after every chunk received; false stops the
  // read with kStopped. Cleared with an empty function.
  void set_on_chunk(std::function<bool(size_t)> on_chunk) { on_chunk_ = std::move(on_chunk); }

  // Called about every kTickInterval while a wait or a transfer lasts, so the
  // caller can keep its window painted; false stops with kStopped.
  void set_on_tick(std::function<bool()> on_tick) { on_tick_ = std::move(on_tick); }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kTickInterval{50};

  Result Fill();
  // One read or write on the connection, plain or TLS, without blocking.
  TlsSession::Io Receive(char* data, size_t size, size_t& done);
  TlsSession::Io Send(const char* data, size_t size, size_t& done);
  Result WaitFor(short events, Clock::time_point deadline);
  Result Tick();
  void StartSpan();
  // The transfer's deadline, moved on when the span that ended moved enough.
  bool SpanDeadline(Clock::time_point& deadline);

  int fd_ = -1;
  std::unique_ptr<TlsSession> tls_;
  TlsOutcome tls_outcome_;
  std::chrono::milliseconds timeout_{1};
  std::string buffer_;
  size_t start_ = 0;
  Clock::time_point span_start_;
  size_t span_bytes_ = 0;
  Clock::time_point last_tick_;
  std::function<bool(size_t)> on_chunk_;
  std::function<bool()> on_tick_;
};

}  // namespace vostrel::net
