// The SMTP client against a real server: aiosmtpd, started by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/smtp/smtp_client.h"
#include "tests/support/real_server.h"
#include "tests/support/smtp_server.h"

namespace vostrel::smtp {
namespace {

using test::SmtpServer;

// Time limit for each Connect, in milliseconds.
constexpr int kLimitMs = 5000;

// A message with dots at line starts and a text of some 300 KB, in pieces.
const std::string kHeader = "From: me@test\r\nTo: a@test, b@test\r\nSubject: real\r\n\r\n";
// Opens with lines that begin with dots, a lone "." among them, which would end DATA early unless
// stuffed; then 4000 lines of 76 bytes plus CRLF (312,000 bytes). The text ends without a line
// end.
const std::string kText = [] {
  std::string text = ".dot first\r\n..two\r\n.\r\n";
  for (int i = 0; i < 4000; ++i) text += std::string(76, 'q') + "\r\n";
  return text + "last line";
}();

// Each call returns a new producer that writes the header whole and the text in two pieces. The
// cut at byte 20 (12 + 7 + 1) falls just after the lone dot and before its CRLF, so stuffing must
// hold across the seam.
MessageProducer Message() {
  return [](const MessageSink& write) {
    return write(MessagePart::kHeader, kHeader) && write(MessagePart::kText, kText.substr(0, 20)) &&
           write(MessagePart::kText, kText.substr(20));
  };
}

TEST(AiosmtpdIntegrationTest, LogsInAsOfferedAndDeliversToEveryRecipient) {
  VOSTREL_REQUIRE_INSTALLED(SmtpServer::IsInstalled(), "python3-aiosmtpd");
  struct Case {
    std::string offered, expected_login;
  };
  // With LOGIN and PLAIN both offered, the client is expected to choose LOGIN.
  for (const Case& c : std::vector<Case>{{"LOGIN,PLAIN", "LOGIN"}, {"PLAIN", "PLAIN"}}) {
    SmtpServer server(c.offered);
    ASSERT_TRUE(server.Start()) << c.offered;
    SmtpClient client;
    ASSERT_TRUE(client.Connect(server.address(), kStandardPort, server.user(), server.password(), kLimitMs))
        << c.offered << ": " << client.LastReply();
    // hidden@test is in no header, so the server learns of it only from the envelope.
    const Envelope envelope = {"me@test", {"a@test", "b@test", "hidden@test"}};
    EXPECT_EQ(client.Send(envelope, Message()), SmtpError::kNone) << c.offered << ": " << client.LastReply();
    client.Disconnect();

    const std::vector<SmtpServer::Mail> mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u) << c.offered;
    EXPECT_EQ(mails[0].greeting, "EHLO") << c.offered;
    EXPECT_EQ(mails[0].auth_mechanism, c.expected_login) << c.offered;
    EXPECT_EQ(mails[0].auth_user, server.user()) << c.offered;
    EXPECT_EQ(mails[0].sender, "me@test") << c.offered;
    EXPECT_EQ(mails[0].recipients, envelope.recipients) << c.offered;
    // The server undoes the dot-stuffing and keeps the line end before the end mark.
    EXPECT_TRUE(mails[0].message == kHeader + kText + "\r\n") << c.offered;
  }
}

TEST(AiosmtpdIntegrationTest, WrongPasswordIsRefusedAndHeloSendsWithoutLogin) {
  VOSTREL_REQUIRE_INSTALLED(SmtpServer::IsInstalled(), "python3-aiosmtpd");
  SmtpServer server;
  ASSERT_TRUE(server.Start());
  SmtpClient client;
  // A refused login ends the connection, so Send below finds nothing to send on.
  EXPECT_FALSE(client.Connect(server.address(), kStandardPort, server.user(), "wrong", kLimitMs));
  EXPECT_EQ(client.LastError(), SmtpError::kRefused);
  EXPECT_EQ(client.LastReply().substr(0, 4), "535 ");
  EXPECT_EQ(client.Send({"me@test", {"a@test"}}, Message()), SmtpError::kNotConnected);

  // Empty user and password skip the login; the mail goes out after a HELO greeting, as checked
  // below.
  ASSERT_TRUE(client.Connect(server.address(), kStandardPort, "", "", kLimitMs)) << client.LastReply();
  EXPECT_EQ(client.Send({"me@test", {"a@test"}}, Message()), SmtpError::kNone) << client.LastReply();
  client.Disconnect();
  // Only the second connection delivered anything; the refused login carried no mail.
  const std::vector<SmtpServer::Mail> mails = server.Mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].greeting, "HELO");
  EXPECT_EQ(mails[0].auth_mechanism, "");
}

}  // namespace
}  // namespace vostrel::smtp
