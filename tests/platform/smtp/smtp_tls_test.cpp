// The SMTP client's way to TLS: against scripted peers for the faults (each
// reads as the wire conversation, ending with all the server received), and
// against aiosmtpd under a test authority for sending over TLS.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/smtp/smtp_client.h"
#include "tests/platform/net/test_certificates.h"
#include "tests/support/real_server.h"
#include "tests/support/scripted_server.h"
#include "tests/support/smtp_server.h"

namespace vostrel::smtp {

void PrintTo(SmtpError error, std::ostream* out) { *out << "SmtpError " << static_cast<int>(error); }

namespace {

using test::ScriptedServer;
using test::SmtpServer;
using test::TestCertificates;
using After = ScriptedServer::After;
using Lines = std::vector<std::string>;

constexpr int kShortLimitMs = 300;
constexpr int kLimitMs = 5000;
const std::string kEhlo = "EHLO " + LocalHostName();
const std::string kGreeting = "220 mail.test ready\r\n";
const std::string kStartTlsOffered = "250-mail.test\r\n250-STARTTLS\r\n250 AUTH PLAIN LOGIN\r\n";

// What went over the wire as plain text: the lines before the client's TLS
// hello (a record beginning 0x16, which the scripted server records in
// binary pieces), and any command line after it.
Lines PlainText(const Lines& conversation) {
  const auto looks_like_command = [](const std::string& line) {
    const size_t word = line.find(' ');
    const std::string verb = line.substr(0, word);
    return verb.size() >= 4 && std::all_of(verb.begin(), verb.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  };
  Lines plain;
  bool hello_seen = false;
  for (const std::string& line : conversation) {
    hello_seen = hello_seen || (!line.empty() && line[0] == '\x16');
    if (!hello_seen || looks_like_command(line)) plain.push_back(line);
  }
  return plain;
}

// Whatever goes wrong on the way to TLS, the client stops before AUTH, and a
// server that offered STARTTLS is never talked to in plain text after it
// failed. "starttls:" makes even a loopback server go through the checks
// every other host gets; without it, a loopback server that offers no
// STARTTLS is greeted and logged in to in plain text (`plain_rest` goes on
// from the EHLO).
TEST(SmtpTlsTest, StartTlsFailuresStopBeforeTheLogin) {
  struct Case {
    const char* name;
    ScriptedServer::Script script;
    SmtpError error;
    Lines conversation;
    ScriptedServer::Script plain_rest = {};  // empty: fails the same way without a prefix
  };
  const std::string helo = "HELO " + LocalHostName();
  const std::vector<Case> cases = {
      {"STARTTLS not offered",
       {{"", kGreeting}, {kEhlo, "250-mail.test\r\n250 AUTH PLAIN LOGIN\r\n"}},
       SmtpError::kTlsRequired,
       {kEhlo},
       {{"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"}, {"dXNlcg==", "334 UGFzc3dvcmQ6\r\n"}, {"c2VjcmV0", "235 ok\r\n"}}},
      {"EHLO refused",
       {{"", kGreeting}, {kEhlo, "502 5.5.1 no\r\n"}},
       SmtpError::kTlsRequired,
       {kEhlo},
       {{helo, "250 mail.test\r\n"}}},
      {"STARTTLS offered, then 454",
       {{"", kGreeting}, {kEhlo, kStartTlsOffered}, {"STARTTLS", "454 4.7.0 TLS not available\r\n"}},
       SmtpError::kTlsFailed,
       {kEhlo, "STARTTLS"}},
      {"closed at the handshake",
       {{"", kGreeting}, {kEhlo, kStartTlsOffered}, {"STARTTLS", "220 go ahead\r\n", After::kClose}},
       SmtpError::kTlsFailed,
       {kEhlo, "STARTTLS"}},
      {"plain text slipped in after 220",
       {{"", kGreeting}, {kEhlo, kStartTlsOffered}, {"STARTTLS", "220 go ahead\r\n250 AUTH PLAIN\r\n", After::kHold}},
       SmtpError::kTlsFailed,
       {kEhlo, "STARTTLS"}},
      {"garbage for a handshake",
       {{"", kGreeting},
        {kEhlo, kStartTlsOffered},
        {"STARTTLS", "220 go ahead\r\n"},
        {"", "220 hello again\r\n", After::kHold}},
       SmtpError::kTlsFailed,
       {kEhlo, "STARTTLS"}},
  };
  for (const Case& c : cases) {
    for (const std::string prefix : {"starttls:", ""}) {
      const std::string name = prefix + c.name;
      const bool plain = prefix.empty() && !c.plain_rest.empty();
      ScriptedServer::Script script = c.script;
      Lines conversation = c.conversation;
      if (plain) {
        script.insert(script.end(), c.plain_rest.begin(), c.plain_rest.end());
        for (const auto& step : c.plain_rest) conversation.push_back(step.expect);
      }
      ScriptedServer server({script});
      SmtpClient client;
      EXPECT_EQ(client.Connect(prefix + server.address(), kStandardPort, "user", "secret", kLimitMs), plain) << name;
      EXPECT_EQ(client.LastError(), plain ? SmtpError::kNone : c.error) << name;
      EXPECT_EQ(client.IsConnected(), plain) << name;
      client.Close();
      EXPECT_EQ(PlainText(server.Conversation()), conversation) << name;
    }
  }
}

// A server that accepts and then says nothing, before TLS from the first
// byte or after STARTTLS, ends the connect within the time limit.
TEST(SmtpTlsTest, StalledHandshakeEndsWithinTheLimit) {
  struct Case {
    const char* prefix;
    ScriptedServer::Script script;
    Lines conversation;
  };
  const std::vector<Case> cases = {
      {"tls:", {{"", "", After::kHold}}, {}},
      {"starttls:",
       {{"", kGreeting}, {kEhlo, kStartTlsOffered}, {"STARTTLS", "220 go ahead\r\n", After::kHold}},
       {kEhlo, "STARTTLS"}},
  };
  for (const Case& c : cases) {
    ScriptedServer server({c.script});
    SmtpClient client;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Connect(c.prefix + server.address(), kStandardPort, "user", "secret", kShortLimitMs));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kShortLimitMs + 1000)) << c.prefix;
    EXPECT_EQ(client.LastError(), SmtpError::kTimeout) << c.prefix;
    EXPECT_FALSE(client.IsConnected()) << c.prefix;
    EXPECT_EQ(PlainText(server.Conversation()), c.conversation) << c.prefix;
  }
}

// A message with dots at line starts, sent in two pieces.
const std::string kHeader = "From: me@test\r\nTo: a@test\r\nSubject: over TLS\r\n\r\n";
const std::string kText = ".dot first\r\n..two\r\nbody";

MessageProducer Message() {
  return [](const MessageSink& write) { return write(MessagePart::kHeader, kHeader) && write(MessagePart::kText, kText); };
}

class SmtpAiosmtpdTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { certificates_ = new TestCertificates(); }
  static void TearDownTestSuite() { delete certificates_; }
  void SetUp() override {
    VOSTREL_REQUIRE_INSTALLED(SmtpServer::IsInstalled(), "python3-aiosmtpd");
    ASSERT_TRUE(certificates_->ok()) << "the openssl command could not make the certificates";
  }

  static const TestCertificates& certificates() { return *certificates_; }

  // The ways to TLS, each with the server text that asks for it; without a
  // prefix, STARTTLS because this machine's server offers it.
  struct Way {
    SmtpServer::Tls tls;
    const char* prefix;
  };
  static constexpr Way kWays[] = {
      {SmtpServer::Tls::kImplicit, "tls:"}, {SmtpServer::Tls::kStartTls, "starttls:"}, {SmtpServer::Tls::kStartTls, ""}};

  static bool Sends(SmtpClient& client, const std::string& text, const std::string& user,
                    const std::string& password) {
    if (!client.Connect(text, kStandardPort, user, password, kLimitMs)) return false;
    const bool sent = client.Send({"me@test", {"a@test"}}, Message()) == SmtpError::kNone;
    client.Disconnect();
    return sent;
  }

  static inline TestCertificates* certificates_ = nullptr;
  test::TrustAuthority trust_{certificates_->authority()};
};

TEST_F(SmtpAiosmtpdTlsTest, SendsOverTlsFromTheFirstByteAndOverStartTls) {
  for (const Way& way : kWays) {
    // With a login (AUTH offered only once TLS is up on the STARTTLS
    // server: the list from before it must not be used), and without.
    for (const bool log_in : {true, false}) {
      const std::string name = std::string(way.prefix) + (log_in ? " with login" : " without login");
      SmtpServer server;
      server.UseTls(way.tls, certificates().good().certificate, certificates().good().key);
      ASSERT_TRUE(server.Start()) << name;
      SmtpClient client;
      const std::string text = way.prefix + std::string("127.0.0.1:") + std::to_string(server.port());
      EXPECT_TRUE(Sends(client, text, log_in ? server.user() : "", log_in ? server.password() : ""))
          << name << ": " << static_cast<int>(client.LastError()) << " " << client.LastReply();
      EXPECT_EQ(client.LastTls().fingerprint, certificates().Fingerprint(certificates().good())) << name;

      const std::vector<SmtpServer::Mail> mails = server.Mails();
      ASSERT_EQ(mails.size(), 1u) << name;
      EXPECT_TRUE(mails[0].tls) << name;
      EXPECT_EQ(mails[0].auth_user, log_in ? server.user() : "") << name;
      EXPECT_EQ(mails[0].sender, "me@test") << name;
      EXPECT_EQ(mails[0].recipients, Lines{"a@test"}) << name;
      EXPECT_EQ(mails[0].message, kHeader + kText + "\r\n") << name;
    }
  }
}

// A certificate that fails is refused with its reason and fingerprint, by
// every way to TLS, before anything is sent; once that fingerprint is
// trusted the mail goes out.
TEST_F(SmtpAiosmtpdTlsTest, FailingCertificateIsRefusedThenTrustedByItsFingerprint) {
  for (const TestCertificates::Failing& c : certificates().failing()) {
    const std::string fingerprint = certificates().Fingerprint(c.pair);
    for (const Way& way : kWays) {
      const std::string name = c.name + std::string(" ") + way.prefix;
      SmtpServer server;
      server.UseTls(way.tls, c.pair.certificate, c.pair.key);
      ASSERT_TRUE(server.Start()) << name;
      const std::string text = way.prefix + std::string("127.0.0.1:") + std::to_string(server.port());
      SmtpClient client;
      EXPECT_FALSE(Sends(client, text, server.user(), server.password())) << name;
      EXPECT_EQ(client.LastError(), SmtpError::kCertificateRejected) << name;
      EXPECT_EQ(client.LastTls().problem, c.problem) << name;
      EXPECT_EQ(client.LastTls().fingerprint, fingerprint) << name;
      EXPECT_TRUE(server.Mails().empty()) << name;

      client.SetTrustedCertificates({fingerprint});
      EXPECT_TRUE(Sends(client, text, server.user(), server.password()))
          << name << ": " << static_cast<int>(client.LastError()) << " " << client.LastReply();
      EXPECT_EQ(server.Mails().size(), 1u) << name;
    }
  }
}

}  // namespace
}  // namespace vostrel::smtp
