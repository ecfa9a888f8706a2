#pragma once

#include <string>
#include <string_view>

namespace vostrel::net {

// What the server text asks for by its prefix.
enum class Security {
  kAuto,      // no prefix: decided by the port and the host
  kTls,       // "tls:" TLS from the first byte, on any port
  kStartTls,  // "starttls:" TLS started by command, required
  kPlain,     // "plain:" plain text, allowed explicitly
};

struct ServerAddress {
  std::string host;
  int port = 0;
  Security security = Security::kAuto;
};

// "host:port" names its port; a bare host (or a bare IPv6 address) takes
// `default_port`, or `tls_port` with the prefix "tls:"; "[v6]:port" is
// accepted too. A prefix "tls:", "starttls:" or "plain:" (any case) sets the
// security; "tls:110" is the host "tls" at port 110, not a prefix. False for
// an empty host or a port that is not 1..65535.
bool ParseServerText(std::string_view text, int default_port, int tls_port, ServerAddress& out);

// "localhost" or an address of 127.0.0.0/8 or ::1, by the text alone: a
// name is not resolved, so the answer cannot be steered from outside.
bool IsLoopbackHost(std::string_view host);

enum class Encryption {
  kImplicit,  // TLS from the first byte
  kStartTls,  // TLS started by command before logging in; required
  kStartTlsIfOffered,  // TLS started by command when offered, else plain text
  kNone,      // plain text
};

// How to connect: a prefix decides; else the protocol's TLS port
// (`implicit_tls_port`) means TLS from the first byte, any other host TLS by
// command, and a loopback host TLS by command when the server offers it
// (nothing crosses a network, so plain text is allowed there).
Encryption EncryptionFor(const ServerAddress& address, int implicit_tls_port);

// Whether a password may go out without TLS: to a loopback host, or where the
// server text asks for plain text.
bool PlainTextAllowed(const ServerAddress& address);

}  // namespace vostrel::net
