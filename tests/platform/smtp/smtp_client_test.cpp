// The SMTP client against scripted peers. Each test reads as the wire
// conversation and ends with what the server received: nothing else was sent.
#include "platform/smtp/smtp_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/scripted_server.h"

namespace vostrel::smtp {

void PrintTo(SmtpError error, std::ostream* out) { *out << "SmtpError " << static_cast<int>(error); }

namespace {

using test::ScriptedServer;
using After = ScriptedServer::After;
using Script = ScriptedServer::Script;
using Lines = std::vector<std::string>;

constexpr int kShortLimitMs = 300;
const std::string kHost = LocalHostName();
const std::string kEhlo = "EHLO " + kHost;

Lines Join(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Script Join(Script a, const Script& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The script with its last step followed by `after`.
Script Then(Script script, After after) {
  script.back().after = after;
  return script;
}

// Greeting, EHLO offering both mechanisms, AUTH LOGIN as user/secret.
Script SmtpLoggedIn(const Script& rest) {
  return Join({{"", "220 mail.test ready\r\n"},
               {kEhlo, "250-mail.test\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n"},
               {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
               {"dXNlcg==", "334 UGFzc3dvcmQ6\r\n"},
               {"c2VjcmV0", "235 2.7.0 accepted\r\n"}},
              rest);
}
const Lines kLogin = {kEhlo, "AUTH LOGIN", "dXNlcg==", "c2VjcmV0"};

// Without a login: EHLO learns that no STARTTLS is offered, HELO greets.
const Script kAskedThenHelo = {
    {"", "220 mail.test ready\r\n"}, {kEhlo, "250-mail.test\r\n250 8BITMIME\r\n"}, {"HELO " + kHost, "250 mail.test\r\n"}};

const Envelope kEnvelope = {"me@test", {"a@test"}};
const Lines kEnvelopeLines = {"MAIL FROM:<me@test>", "RCPT TO:<a@test>", "DATA"};
const Script kEnvelopeAccepted = {
    {"MAIL FROM:<me@test>", "250 ok\r\n"}, {"RCPT TO:<a@test>", "250 ok\r\n"}, {"DATA", "354 go on\r\n"}};

// A message of a header and a text, each written as one piece.
MessageProducer Message(std::string header, std::string text) {
  return [header = std::move(header), text = std::move(text)](const MessageSink& write) {
    return write(MessagePart::kHeader, header) && write(MessagePart::kText, text);
  };
}
const MessageProducer kMessage = Message("Subject: hi\r\n\r\n", "hello");
const std::string kMessageBlock = "Subject: hi\r\n\r\nhello\r\n.\r\n";

// A text far larger than the socket buffers, written in 64 KiB pieces.
MessageProducer HugeMessage() {
  return [](const MessageSink& write) {
    if (!write(MessagePart::kHeader, "Subject: big\r\n\r\n")) return false;
    const std::string piece(64 * 1024, 'x');
    for (int i = 0; i < 1024; ++i)
      if (!write(MessagePart::kText, piece)) return false;
    return true;
  };
}

bool ConnectTo(SmtpClient& client, const ScriptedServer& server, const std::string& user = "user",
               const std::string& password = "secret", int limit_ms = kShortLimitMs) {
  return client.Connect(server.address(), kStandardPort, user, password, limit_ms);
}

TEST(SmtpClientTest, GreetsAndLogsInAsTheServerOffers) {
  struct Case {
    const char* name;
    std::string user, password;
    Script script;
    Lines conversation;
  };
  const std::string greeting = "220 mail.test\r\n";
  const std::vector<Case> cases = {
      {"AUTH LOGIN offered, multi-line EHLO answer", "user", "secret", SmtpLoggedIn({}), kLogin},
      {"the older AUTH=LOGIN form",
       "smtp5",
       "secret",
       {{"", greeting},
        {kEhlo, "250-mail.test\r\n250-AUTH=LOGIN\r\n250-SIZE 100\r\n250 HELP\r\n"},
        {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
        {"c210cDU=", "334 UGFzc3dvcmQ6\r\n"},
        {"c2VjcmV0", "235 ok\r\n"}},
       {kEhlo, "AUTH LOGIN", "c210cDU=", "c2VjcmV0"}},
      {"AUTH PLAIN only",
       "user",
       "secret",
       {{"", greeting}, {kEhlo, "250-mail.test\r\n250 auth plain\r\n"}, {"AUTH PLAIN AHVzZXIAc2VjcmV0", "235 ok\r\n"}},
       {kEhlo, "AUTH PLAIN AHVzZXIAc2VjcmV0"}},
      {"no AUTH offered: no login",
       "user",
       "secret",
       {{"", greeting}, {kEhlo, "250-mail.test\r\n250 SIZE 1000\r\n"}},
       {kEhlo}},
      {"EHLO refused", "user", "secret",
       {{"", greeting}, {kEhlo, "502 5.5.1 no\r\n"}, {"HELO " + kHost, "250 mail.test\r\n"}},
       {kEhlo, "HELO " + kHost}},
      // EHLO first all the same: it asks a server on this machine whether it offers STARTTLS.
      {"empty password", "user", "", kAskedThenHelo, {kEhlo, "HELO " + kHost}},
      {"empty user", "", "secret", kAskedThenHelo, {kEhlo, "HELO " + kHost}},
  };
  for (const Case& c : cases) {
    ScriptedServer server({c.script});
    SmtpClient client;
    EXPECT_TRUE(ConnectTo(client, server, c.user, c.password)) << c.name << ": " << client.LastReply();
    EXPECT_EQ(client.LastError(), SmtpError::kNone) << c.name;
    client.Close();
    EXPECT_EQ(server.Conversation(), c.conversation) << c.name;
  }
}

// "host:port" names its port; a bare host takes the port the caller gives.
TEST(SmtpClientTest, BareHostTakesTheDefaultPort) {
  ScriptedServer server({kAskedThenHelo});
  SmtpClient client;
  EXPECT_TRUE(client.Connect("127.0.0.1", server.port(), "", "", kShortLimitMs));
  client.Close();
  EXPECT_EQ(server.Conversation(), (Lines{kEhlo, "HELO " + kHost}));
}

TEST(SmtpClientTest, ConnectFailuresCloseTheConnection) {
  struct Case {
    const char* name;
    Script script;
    SmtpError error;
    std::string last_reply;
  };
  Script login_refused = SmtpLoggedIn({});
  login_refused.back().reply = "535 5.7.8 bad\r\n";
  const std::vector<Case> cases = {
      {"greeting refused", {{"", "554 5.3.2 busy\r\n"}}, SmtpError::kRefused, "554 5.3.2 busy"},
      {"login refused", login_refused, SmtpError::kRefused, "535 5.7.8 bad"},
      {"HELO refused",
       {{"", "220 x\r\n"}, {kEhlo, "500 what\r\n"}, {"HELO " + kHost, "550 not you\r\n"}},
       SmtpError::kRefused, "550 not you"},
      {"greeting stalls", {{"", "", After::kStall}}, SmtpError::kTimeout, ""},
      {"garbage greeting", {{"", "hello there\r\n"}}, SmtpError::kBadReply, "hello there"},
  };
  for (const Case& c : cases) {
    ScriptedServer server({c.script});
    SmtpClient client;
    EXPECT_FALSE(ConnectTo(client, server)) << c.name;
    EXPECT_EQ(client.LastError(), c.error) << c.name;
    EXPECT_EQ(client.LastReply(), c.last_reply) << c.name;
    EXPECT_FALSE(client.IsConnected()) << c.name;
    EXPECT_EQ(client.Send(kEnvelope, kMessage), SmtpError::kNotConnected) << c.name;
  }
  SmtpClient client;
  EXPECT_FALSE(client.Connect("mail.test:99999", kStandardPort, "user", "secret", kShortLimitMs));
  EXPECT_EQ(client.LastError(), SmtpError::kBadServerAddress);
}

// Three recipients in their order, the message with every dot that begins a
// line doubled (across pieces too), the end mark, and QUIT.
TEST(SmtpClientTest, SendsTheMailDotStuffedAndQuits) {
  ScriptedServer server({SmtpLoggedIn({{"MAIL FROM:<me@test>", "250 ok\r\n"},
                                   {"RCPT TO:<a@test>", "250 ok\r\n"},
                                   {"RCPT TO:<b@test>", "251 will forward\r\n"},
                                   {"RCPT TO:<c@test>", "250 ok\r\n"},
                                   {"DATA", "354 go on\r\n"},
                                   ScriptedServer::DataBlock("250 2.0.0 queued as 1\r\n"),
                                   {"QUIT", "221 bye\r\n"}})});
  const MessageProducer message = [](const MessageSink& write) {
    return write(MessagePart::kHeader, "Subject: dots\r\n\r\n") &&
           write(MessagePart::kText, ".leading\r\n..two\r\nmid.dle\r\n.\r\nline\r\n") &&
           write(MessagePart::kText, ".split") && write(MessagePart::kAttachment, "\r\n.") &&
           write(MessagePart::kAttachment, "end");
  };
  SmtpClient client;
  ASSERT_TRUE(ConnectTo(client, server));
  EXPECT_EQ(client.Send({"me@test", {"a@test", "b@test", "c@test"}}, message), SmtpError::kNone);
  EXPECT_EQ(client.LastReply(), "250 2.0.0 queued as 1");
  client.Disconnect();
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(server.Conversation(),
            Join(kLogin, {"MAIL FROM:<me@test>", "RCPT TO:<a@test>", "RCPT TO:<b@test>", "RCPT TO:<c@test>", "DATA",
                          "Subject: dots\r\n\r\n..leading\r\n...two\r\nmid.dle\r\n..\r\nline\r\n..split\r\n..end"
                          "\r\n.\r\n",
                          "QUIT"}));
}

// A refusal once MAIL FROM was written: RSET, the refusal's line as the
// error, and the connection kept for the next mail.
TEST(SmtpClientTest, RefusalIsFollowedByRsetAndKeepsTheConnection) {
  struct Case {
    const char* name;
    Script refused;
    Lines sent;
  };
  const std::vector<Case> cases = {
      {"MAIL FROM", {{"MAIL FROM:<me@test>", "553 5.1.8 bad sender\r\n"}}, {"MAIL FROM:<me@test>"}},
      {"RCPT TO",
       {{"MAIL FROM:<me@test>", "250 ok\r\n"}, {"RCPT TO:<a@test>", "550 5.1.1 no such user\r\n"}},
       {"MAIL FROM:<me@test>", "RCPT TO:<a@test>"}},
      {"DATA",
       {{"MAIL FROM:<me@test>", "250 ok\r\n"}, {"RCPT TO:<a@test>", "250 ok\r\n"}, {"DATA", "503 5.5.1 no\r\n"}},
       kEnvelopeLines},
      {"end mark", Join(kEnvelopeAccepted, {ScriptedServer::DataBlock("554 5.7.1 spam\r\n")}),
       Join(kEnvelopeLines, {kMessageBlock})},
  };
  const std::string refusal_lines[] = {"553 5.1.8 bad sender", "550 5.1.1 no such user", "503 5.5.1 no",
                                       "554 5.7.1 spam"};
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    ScriptedServer server({SmtpLoggedIn(Join(Join(c.refused, {{"RSET", "250 reset\r\n"}}),
                                         Join(kEnvelopeAccepted, {ScriptedServer::DataBlock("250 ok\r\n")})))});
    SmtpClient client;
    ASSERT_TRUE(ConnectTo(client, server)) << c.name;
    EXPECT_EQ(client.Send(kEnvelope, kMessage), SmtpError::kRefused) << c.name;
    EXPECT_EQ(client.LastReply(), refusal_lines[i]) << c.name;
    EXPECT_TRUE(client.IsConnected()) << c.name;
    EXPECT_EQ(client.Send(kEnvelope, kMessage), SmtpError::kNone) << c.name;
    client.Close();
    EXPECT_EQ(server.Conversation(),
              Join(Join(Join(kLogin, c.sent), {"RSET"}), Join(kEnvelopeLines, {kMessageBlock})))
        << c.name;
  }
}

// Faults that leave the connection out of step: it is closed at once, with
// no RSET, and the caller must reconnect before the next mail.
TEST(SmtpClientTest, FaultsCloseTheConnectionWithoutAnotherWord) {
  struct Case {
    const char* name;
    Script script;
    MessageProducer message;
    SmtpError error;
    Lines sent;
  };
  const std::vector<Case> cases = {
      {"stall", {{"MAIL FROM:<me@test>", "250 ok\r\n"}, {"RCPT TO:<a@test>", "", After::kStall}}, kMessage,
       SmtpError::kTimeout, {"MAIL FROM:<me@test>", "RCPT TO:<a@test>"}},
      {"trickle", {{"MAIL FROM:<me@test>", "250 " + std::string(100, 'k') + "\r\n", After::kNothing, {1, 20}}},
       kMessage, SmtpError::kTimeout, {"MAIL FROM:<me@test>"}},
      {"garbage reply", {{"MAIL FROM:<me@test>", "OK, fine\r\n"}}, kMessage, SmtpError::kBadReply,
       {"MAIL FROM:<me@test>"}},
      {"overlong reply", {{"MAIL FROM:<me@test>", "250-" + std::string(5000, 'x') + "\r\n"}}, kMessage,
       SmtpError::kBadReply, {"MAIL FROM:<me@test>"}},
      {"close instead of a reply", {{"MAIL FROM:<me@test>", "250 ok\r\n"}, {"RCPT TO:<a@test>", "", After::kClose}},
       kMessage, SmtpError::kNetworkError, {"MAIL FROM:<me@test>", "RCPT TO:<a@test>"}},
      {"early close during DATA", Then(kEnvelopeAccepted, After::kClose), HugeMessage(),
       SmtpError::kTextWriteFailed, kEnvelopeLines},
      {"server stops reading", Then(kEnvelopeAccepted, After::kStopReading), HugeMessage(),
       SmtpError::kTextWriteFailed, kEnvelopeLines},
  };
  for (const Case& c : cases) {
    ScriptedServer server({SmtpLoggedIn(c.script)});
    SmtpClient client;
    ASSERT_TRUE(ConnectTo(client, server)) << c.name;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Send(kEnvelope, c.message), c.error) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
    EXPECT_FALSE(client.IsConnected()) << c.name;
    EXPECT_EQ(client.Send(kEnvelope, kMessage), SmtpError::kNotConnected) << c.name;
    EXPECT_EQ(server.Conversation(), Join(kLogin, c.sent)) << c.name;
  }
}

// A reply that comes after the time-out must never answer a later command:
// the connection is dropped, and the next mail goes over a new one.
TEST(SmtpClientTest, LateReplyIsNeverReadAsTheNextAnswer) {
  constexpr int kLimitMs = 1000;
  ScriptedServer server({SmtpLoggedIn({{"MAIL FROM:<me@test>", "250 ok\r\n"},
                                   {"RCPT TO:<a@test>", "250 too late\r\n", After::kNothing, {}, kLimitMs + 300}}),
                         SmtpLoggedIn(Join(kEnvelopeAccepted, {ScriptedServer::DataBlock("250 second\r\n")}))});
  SmtpClient client;
  ASSERT_TRUE(ConnectTo(client, server, "user", "secret", kLimitMs));
  EXPECT_EQ(client.Send(kEnvelope, kMessage), SmtpError::kTimeout);
  EXPECT_FALSE(client.IsConnected());
  ASSERT_TRUE(client.Reconnect());
  EXPECT_EQ(client.Send(kEnvelope, kMessage), SmtpError::kNone);
  EXPECT_EQ(client.LastReply(), "250 second");
  client.Close();
  EXPECT_EQ(server.Conversation(),
            Join(Join(kLogin, {"MAIL FROM:<me@test>", "RCPT TO:<a@test>"}),
                 Join(kLogin, Join(kEnvelopeLines, {kMessageBlock}))));
}

// The end mark's reply may take minutes while the server scans the mail; the
// window keeps painting, and closing the program still ends the wait.
TEST(SmtpClientTest, EndMarkReplyMayComeLongAfterTheTimeOut) {
  ScriptedServer server({SmtpLoggedIn(Join(kEnvelopeAccepted, {ScriptedServer::DataBlock("250 scanned\r\n", 1000)}))});
  SmtpClient client;
  ASSERT_TRUE(ConnectTo(client, server));
  int ticks = 0;
  client.SetTicker([&ticks] {
    ++ticks;
    return true;
  });
  EXPECT_EQ(client.Send(kEnvelope, kMessage), SmtpError::kNone);
  EXPECT_GE(ticks, 10);
  client.Close();
  EXPECT_EQ(server.Conversation(), Join(kLogin, Join(kEnvelopeLines, {kMessageBlock})));

  ScriptedServer silent({SmtpLoggedIn(Join(kEnvelopeAccepted, {ScriptedServer::DataBlock("", 0)}))});
  ASSERT_TRUE(ConnectTo(client, silent));
  ticks = 0;
  client.SetTicker([&ticks] { return ++ticks < 20; });
  EXPECT_EQ(client.Send(kEnvelope, kMessage), SmtpError::kCancelled);
  EXPECT_FALSE(client.IsConnected());
}

// The checks before anything is sent, in their order; an address that could
// smuggle a command never reaches the wire.
TEST(SmtpClientTest, SendChecksComeFirstAndSendNothing) {
  ScriptedServer server({SmtpLoggedIn({})});
  SmtpClient connected;
  ASSERT_TRUE(ConnectTo(connected, server));
  SmtpClient unconnected;
  struct Case {
    const char* name;
    SmtpClient& client;
    Envelope envelope;
    SmtpError error;
  };
  const std::vector<Case> cases = {
      {"recipient with a line break", unconnected, {"me\r\nRSET", {"a@test\r\nRCPT TO:<b@test>"}},
       SmtpError::kBadRecipients},
      {"empty recipient", connected, {"me@test", {"a@test", ""}}, SmtpError::kBadRecipients},
      {"sender with a line break", unconnected, {"me@test\nDATA", {}}, SmtpError::kBadSender},
      {"sender with NUL", connected, {std::string("me@test\0x", 9), {"a@test"}}, SmtpError::kBadSender},
      {"not connected", unconnected, {"me@test", {}}, SmtpError::kNotConnected},
      {"no recipients", connected, {"me@test", {}}, SmtpError::kNoRecipients},
  };
  for (const Case& c : cases) EXPECT_EQ(c.client.Send(c.envelope, kMessage), c.error) << c.name;
  connected.Close();
  EXPECT_EQ(server.Conversation(), kLogin);
}

// A producer that gives up is charged to the part it was writing; half a
// message must not pass for a whole one, so no end mark follows.
TEST(SmtpClientTest, ProducerFailureAbandonsTheMail) {
  ScriptedServer server({SmtpLoggedIn(kEnvelopeAccepted)});
  SmtpClient client;
  ASSERT_TRUE(ConnectTo(client, server));
  const MessageProducer failing = [](const MessageSink& write) {
    return write(MessagePart::kHeader, "Subject: x\r\n\r\n") && write(MessagePart::kAttachment, "QUJD") && false;
  };
  EXPECT_EQ(client.Send(kEnvelope, failing), SmtpError::kAttachmentWriteFailed);
  EXPECT_FALSE(client.IsConnected());
  // The header went out when the attachment began; the attachment's piece
  // and the end mark never did.
  EXPECT_EQ(server.Conversation(), Join(kLogin, Join(kEnvelopeLines, {"Subject: x", ""})));
}

}  // namespace
}  // namespace vostrel::smtp
