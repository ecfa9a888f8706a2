/*
 * Checks that ParseServerText splits a server text into host, port and security, and that
 * EncryptionFor and PlainTextAllowed choose from the parsed result. Each test runs a table of
 * input texts, parses each one into a fresh ServerAddress with a default port and a TLS port, and
 * compares the fields or the policy answers row by row. The tables cover surrounding spaces,
 * bracketed and bare IPv6, the letter case of a prefix, a prefix word used as a host, and ports
 * that are empty, zero, out of range or not numeric.
 */
#include "platform/net/server_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vostrel::net {
namespace {

TEST(ServerAddressTest, ParsesHostAndPort) {
  // The bare "::1" row shows that an unbracketed IPv6 address is taken whole as the host rather
  // than split at its last colon, so it gets this default port.
  constexpr int kDefaultPort = 110;
  struct Case {
    std::string text;
    bool ok;
    std::string host;
    int port;
  };
  const std::vector<Case> cases = {
      {"pop.example.com", true, "pop.example.com", 110},
      {" pop.example.com:995 ", true, "pop.example.com", 995},
      {"127.0.0.1:2110", true, "127.0.0.1", 2110},
      {"[::1]:2110", true, "::1", 2110},
      {"::1", true, "::1", 110},
      {"host:", false, "", 0},
      {"host:0", false, "", 0},
      {"host:70000", false, "", 0},
      {"host:12x", false, "", 0},
      {":110", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    ServerAddress address;
    // ASSERT ends the loop at the first row whose success flag differs, and streaming c.text names
    // that row in the failure message.
    ASSERT_EQ(ParseServerText(c.text, kDefaultPort, 995, address), c.ok) << c.text;
    // Rows expected to fail check only the return value, so their host and port columns are not
    // compared.
    if (!c.ok) continue;
    EXPECT_EQ(address.host, c.host) << c.text;
    EXPECT_EQ(address.port, c.port) << c.text;
  }
}

TEST(ServerAddressTest, PrefixesSetTheSecurity) {
  struct Case {
    std::string text;
    std::string host;
    int port;  // a bare host takes 110, or 995 after "tls:"
    Security security;
  };
  // An explicit port always beats the prefix's default: "tls:pop.example.com:110" keeps 110 while
  // "tls:pop.example.com" gets 995; after a prefix, the rest parses like an unprefixed text, so
  // "plain:::1" yields host "::1".
  const std::vector<Case> cases = {
      {"pop.example.com", "pop.example.com", 110, Security::kAuto},
      {"tls:pop.example.com:2995", "pop.example.com", 2995, Security::kTls},
      {"TLS:pop.example.com", "pop.example.com", 995, Security::kTls},
      {"tls:[::1]", "::1", 995, Security::kTls},
      {"tls:pop.example.com:110", "pop.example.com", 110, Security::kTls},
      {"starttls:127.0.0.1:2110", "127.0.0.1", 2110, Security::kStartTls},
      {"starttls:127.0.0.1", "127.0.0.1", 110, Security::kStartTls},
      {" plain:[::1]:2110", "::1", 2110, Security::kPlain},
      {"plain:::1", "::1", 110, Security::kPlain},
      {"tls:110", "tls", 110, Security::kAuto},  // a host named "tls"
      {"pop.example.com:110", "pop.example.com", 110, Security::kAuto},
  };
  for (const Case& c : cases) {
    ServerAddress address;
    ASSERT_TRUE(ParseServerText(c.text, 110, 995, address)) << c.text;
    EXPECT_EQ(address.host, c.host) << c.text;
    EXPECT_EQ(address.port, c.port) << c.text;
    EXPECT_EQ(address.security, c.security) << c.text;
  }
  ServerAddress address;
  // A prefix with nothing after it fails, unlike "tls:110", which parses as a host and a port.
  EXPECT_FALSE(ParseServerText("tls:", 110, 995, address));
}

// The password goes out without TLS only to this machine or where the text
// asks for plain text; everything else is encrypted, by port or by command,
// and this machine too when its server offers TLS.
TEST(ServerAddressTest, EncryptionFollowsPortHostAndPrefix) {
  constexpr int kTlsPort = 995;
  struct Case {
    std::string text;
    Encryption encryption;
    bool plain_allowed;
  };
  const std::vector<Case> cases = {
      {"pop.example.com", Encryption::kStartTls, false},
      {"pop.example.com:995", Encryption::kImplicit, false},
      {"tls:pop.example.com:110", Encryption::kImplicit, false},
      {"plain:pop.example.com", Encryption::kNone, true},
      {"starttls:localhost", Encryption::kStartTls, true},
      {"plain:localhost", Encryption::kNone, true},
      {"127.0.0.1:2110", Encryption::kStartTlsIfOffered, true},
      {"127.9.9.9", Encryption::kStartTlsIfOffered, true},
      {"LocalHost.:2110", Encryption::kStartTlsIfOffered, true},
      {"[::1]:2110", Encryption::kStartTlsIfOffered, true},
      {"[::ffff:127.0.0.1]:2110", Encryption::kStartTlsIfOffered, true},
      {"127.0.0.1:995", Encryption::kImplicit, true},
      {"128.0.0.1", Encryption::kStartTls, false},
      {"[::2]", Encryption::kStartTls, false},
      {"localhost.example.com", Encryption::kStartTls, false},
      {"10.0.0.1", Encryption::kStartTls, false},
  };
  for (const Case& c : cases) {
    ServerAddress address;
    ASSERT_TRUE(ParseServerText(c.text, 110, kTlsPort, address)) << c.text;
    EXPECT_EQ(EncryptionFor(address, kTlsPort), c.encryption) << c.text;
    EXPECT_EQ(PlainTextAllowed(address), c.plain_allowed) << c.text;
  }
}

}  // namespace
}  // namespace vostrel::net
