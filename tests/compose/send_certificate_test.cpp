// Sending to an aiosmtpd whose certificate fails its checks: the window asks,
// a no sends nothing and says why, a yes sends and is remembered.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/certificate_question.h"
#include "core/certificate_trust.h"
#include "platform/gui/test_driver.h"
#include "tests/compose/send_test_support.h"
#include "tests/platform/net/test_certificates.h"
#include "tests/support/real_server.h"
#include "tests/support/smtp_server.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;
using Kind = gui::ScriptedDesktop::Kind;

// This is the tool bar button that sends the queued mails.
constexpr int kSendButton = 1;

TEST(SendCertificate, ANoSendsNothingAYesSendsAndIsRemembered) {
  VOSTREL_REQUIRE_INSTALLED(SmtpServer::IsInstalled(), "aiosmtpd");
  TestCertificates certificates;
  ASSERT_TRUE(certificates.ok()) << "the openssl command could not make the certificates";
  const TestCertificates::Pair self = certificates.self_signed();
  SmtpServer server;
  // With implicit TLS and a self-signed certificate the client's certificate check fails, which
  // raises the question to the user.
  server.UseTls(SmtpServer::Tls::kImplicit, self.certificate, self.key);
  ASSERT_TRUE(server.Start());
  // This "tls:" server text is also the key under which the trust file stores the remembered
  // fingerprint.
  const std::string server_text = "tls:" + server.address();

  ProgramHarness harness;
  AddQueuedMails(harness, {{.id = "k1", .to = "a@x.test"}, {.id = "k2", .to = "b@x.test"}});
  WriteSendAccount(harness, {.smtp_server = server_text, .user = server.user(), .password = server.password()});
  harness.Start();
  const std::string trust_file = harness.Path(core::kTrustFileName);
  // Counts the message boxes whose caption marks the certificate question. Each bool match adds 0
  // or 1, and the total grows over the whole test because calls are never cleared.
  const auto questions = [&] {
    int asked = 0;
    for (const auto& box : harness.desktop().CallsOf(Kind::Message)) asked += box.caption == core::kCertificateCaption;
    return asked;
  };

  StatusTexts status(harness);
  // The answer must be queued before the click, since the question box appears during the send
  // run.
  harness.desktop().QueueMessageAnswer(gui::MessageBoxResult::No);
  driver::ClickToolButton(*harness.window().tool_bar, kSendButton);
  EXPECT_EQ(questions(), 1);
  ASSERT_GE(status.texts().size(), 2u);
  EXPECT_EQ(status.texts()[1], "连接发信服务器失败！证书不受信任。");
  EXPECT_TRUE(server.Mails().empty());
  // Answering no writes no trust file at all.
  EXPECT_FALSE(std::filesystem::exists(trust_file));

  harness.desktop().QueueMessageAnswer(gui::MessageBoxResult::Yes);
  driver::ClickToolButton(*harness.window().tool_bar, kSendButton);
  EXPECT_EQ(questions(), 2);
  ASSERT_EQ(server.Mails().size(), 2u);
  EXPECT_TRUE(server.Mails()[0].tls);
  // Both queued mails reach status 4 once the yes lets the run go on.
  EXPECT_EQ(MailStatuses(harness), (std::vector<int>{4, 4}));
  EXPECT_EQ(core::TrustedFingerprints(trust_file, server_text),
            std::vector<std::string>{certificates.Fingerprint(self)});

  // Remembered: the next connection is not asked about.
  status.Clear();
  // On this run the stored fingerprint matches, so no box appears and the count stays at 2.
  driver::ClickToolButton(*harness.window().tool_bar, kSendButton);
  EXPECT_EQ(questions(), 2);
  ASSERT_GE(status.texts().size(), 2u);
  EXPECT_EQ(status.texts()[1], "连接发信服务器成功！.");
}

}  // namespace
}  // namespace vostrel::test
