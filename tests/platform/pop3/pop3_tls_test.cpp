#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/pop3/pop3_client.h"
#include "tests/platform/net/test_certificates.h"
#include "tests/platform/pop3/dovecot_server.h"
#include "tests/support/real_server.h"
#include "tests/support/scripted_server.h"

namespace vostrel::pop3 {
namespace {

using test::ScriptedServer;
using test::TestCertificates;
using After = ScriptedServer::After;

constexpr int kShortLimitMs = 300;
constexpr int kLimitMs = 5000;
const std::string kMessage = "From: a@example.com\r\nSubject: over TLS\r\n\r\n.dot-stuffed line\r\nbody\r\n";

bool SentCredentials(const std::vector<std::string>& conversation) {
  return std::any_of(conversation.begin(), conversation.end(), [](const std::string& line) {
    return line.rfind("USER", 0) == 0 || line.rfind("PASS", 0) == 0;
  });
}

// Whatever goes wrong on the way to TLS, no user name or password goes out,
// and a server that offered STLS is never talked to in plain text after it
// failed. "starttls:" makes even a loopback server go through the checks
// every other host gets; without it, a loopback server that offers no STLS
// is logged in to in plain text.
TEST(Pop3TlsTest, StartTlsFailuresStopBeforeTheCredentials) {
  const std::string capa_stls = "+OK\r\nUSER\r\nSTLS\r\n.\r\n";
  struct Case {
    const char* name;
    ScriptedServer::Script script;
    Pop3Error error;
    bool plain_on_loopback;
  };
  const std::vector<Case> cases = {
      {"no CAPA", {{"", "+OK\r\n"}, {"CAPA", "-ERR\r\n"}}, Pop3Error::kTlsRequired, true},
      {"STLS not listed", {{"", "+OK\r\n"}, {"CAPA", "+OK\r\nUSER\r\nPIPELINING\r\n.\r\n"}}, Pop3Error::kTlsRequired,
       true},
      {"STLS refused", {{"", "+OK\r\n"}, {"CAPA", capa_stls}, {"STLS", "-ERR not now\r\n"}}, Pop3Error::kTlsFailed,
       false},
      {"closed at handshake", {{"", "+OK\r\n"}, {"CAPA", capa_stls}, {"STLS", "+OK\r\n", After::kClose}},
       Pop3Error::kTlsFailed, false},
      {"plain text slipped in", {{"", "+OK\r\n"}, {"CAPA", capa_stls}, {"STLS", "+OK\r\n+OK\r\n", After::kHold}},
       Pop3Error::kTlsFailed, false},
      {"garbage for a handshake",
       {{"", "+OK\r\n"}, {"CAPA", capa_stls}, {"STLS", "+OK\r\n"}, {"", "+OK hello\r\n", After::kHold}},
       Pop3Error::kTlsFailed, false},
  };
  for (const Case& c : cases) {
    for (const std::string prefix : {"starttls:", ""}) {
      const std::string name = prefix + c.name;
      const bool plain = prefix.empty() && c.plain_on_loopback;
      ScriptedServer::Script script = c.script;
      if (plain) script.insert(script.end(), {{"USER user", "+OK\r\n"}, {"PASS secret", "+OK\r\n"}});
      ScriptedServer server({script, test::LoggedIn({})});
      Pop3Client client;
      EXPECT_EQ(client.Connect(prefix + server.address(), kStandardPort, "user", "secret", kLimitMs, 2), plain) << name;
      EXPECT_EQ(client.LastError(), plain ? Pop3Error::kNone : c.error) << name;
      EXPECT_EQ(client.IsConnected(), plain) << name;
      EXPECT_EQ(server.connections_accepted(), 1) << name << ": not retried";
      EXPECT_EQ(SentCredentials(server.Conversation()), plain) << name;
    }
  }
}

// A server that accepts and then says nothing, before TLS from the first
// byte or after STLS, ends the connect within the time limit.
TEST(Pop3TlsTest, StalledHandshakeEndsWithinTheLimit) {
  const std::vector<std::pair<const char*, ScriptedServer::Script>> cases = {
      {"tls:", {{"", "", After::kHold}}},
      {"starttls:", {{"", "+OK\r\n"}, {"CAPA", "+OK\r\nSTLS\r\n.\r\n"}, {"STLS", "+OK\r\n", After::kHold}}},
  };
  for (const auto& [prefix, script] : cases) {
    ScriptedServer server({script});
    Pop3Client client;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Connect(prefix + server.address(), kStandardPort, "user", "secret", kShortLimitMs, 1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kShortLimitMs + 1000)) << prefix;
    EXPECT_EQ(client.LastError(), Pop3Error::kConnectTimeout) << prefix;
    EXPECT_FALSE(SentCredentials(server.Conversation())) << prefix;
  }
}

class Pop3DovecotTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { certificates_ = new TestCertificates(); }
  static void TearDownTestSuite() { delete certificates_; }
  void SetUp() override {
    VOSTREL_REQUIRE_INSTALLED(test::DovecotServer::IsInstalled(), "dovecot");
    ASSERT_TRUE(certificates_->ok()) << "the openssl command could not make the certificates";
  }

  static const TestCertificates& certificates() { return *certificates_; }

  // Starts a Dovecot with `pair` holding kMessage.
  static void Start(test::DovecotServer& server, const TestCertificates::Pair& pair) {
    server.UseTls(pair.certificate, pair.key);
    ASSERT_TRUE(server.AddMessage(kMessage));
    ASSERT_TRUE(server.Start());
  }

  // The ways to TLS with the server: from the first byte, by STLS required,
  // and by STLS because this machine's server offers it.
  static std::vector<std::string> TlsTexts(const test::DovecotServer& server, const std::string& host) {
    const std::string stls_address = host + ":" + std::to_string(server.port());
    return {"tls:" + host + ":" + std::to_string(server.tls_port()), "starttls:" + stls_address, stls_address};
  }

  static bool Receives(Pop3Client& client, const test::DovecotServer& server, const std::string& text) {
    if (!client.Connect(text, kStandardPort, server.user(), server.password(), kLimitMs, 1)) return false;
    std::string raw;
    const bool received = client.Retrieve(1, raw) && raw == kMessage;
    client.Quit();
    return received;
  }

  static inline TestCertificates* certificates_ = nullptr;
  test::TrustAuthority trust_{certificates_->authority()};
};

TEST_F(Pop3DovecotTlsTest, ReceivesOverTlsFromTheFirstByteAndOverStls) {
  test::DovecotServer server;
  Start(server, certificates().good());
  for (const std::string& text : TlsTexts(server, "127.0.0.1")) {
    Pop3Client client;
    EXPECT_TRUE(Receives(client, server, text)) << text << ": " << static_cast<int>(client.LastError());
    EXPECT_EQ(client.LastTls().fingerprint, certificates().Fingerprint(certificates().good())) << text;
  }
}

// A certificate that fails is refused with its reason and fingerprint, by
// every way to TLS (STLS offered and then failing is no way back to plain
// text), and accepted once that fingerprint is trusted.
TEST_F(Pop3DovecotTlsTest, FailingCertificateIsRefusedThenTrustedByItsFingerprint) {
  for (const TestCertificates::Failing& c : certificates().failing()) {
    test::DovecotServer server;
    Start(server, c.pair);
    const std::string fingerprint = certificates().Fingerprint(c.pair);
    for (const std::string& text : TlsTexts(server, "127.0.0.1")) {
      Pop3Client client;
      EXPECT_FALSE(Receives(client, server, text)) << c.name << " " << text;
      EXPECT_EQ(client.LastError(), Pop3Error::kCertificateRejected) << c.name << " " << text;
      EXPECT_EQ(client.LastTls().problem, c.problem) << c.name << " " << text;
      EXPECT_EQ(client.LastTls().fingerprint, fingerprint) << c.name << " " << text;

      client.SetTrustedCertificates({fingerprint});
      EXPECT_TRUE(Receives(client, server, text)) << c.name << " " << text << ": "
                                                  << static_cast<int>(client.LastError());
    }
  }
}

}  // namespace
}  // namespace vostrel::pop3
