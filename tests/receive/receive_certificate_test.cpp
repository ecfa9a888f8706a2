// A certificate that fails its checks, against a real Dovecot over TLS: the
// window asks, a no changes nothing, a yes is remembered; the store tool
// asks nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/certificate_question.h"
#include "core/certificate_trust.h"
#include "core/store_schemas.h"
#include "platform/gui/test_driver.h"
#include "receive/receive_window.h"
#include "tests/platform/net/test_certificates.h"
#include "tests/platform/pop3/dovecot_server.h"
#include "tests/receive/mail_fixtures.h"
#include "tests/support/command_output.h"
#include "tests/support/program_harness.h"
#include "tests/support/real_server.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;
using Kind = gui::ScriptedDesktop::Kind;

class ReceiveCertificate : public ::testing::Test {
 protected:
  // The certificates are made once for the whole suite and shared by every test in it;
  // TearDownTestSuite frees them after the last test and clears the pointer.
  static void SetUpTestSuite() { certificates_ = new TestCertificates(); }
  static void TearDownTestSuite() {
    delete certificates_;
    certificates_ = nullptr;
  }

  void SetUp() override {
    VOSTREL_REQUIRE_INSTALLED(DovecotServer::IsInstalled(), "dovecot");
    // Every test needs the self-signed pair, so a failure of openssl stops the test here rather
    // than in a confusing TLS error later.
    ASSERT_TRUE(certificates_->ok()) << "the openssl command could not make the certificates";
    const TestCertificates::Pair self = certificates_->self_signed();
    // The question box, the tool's output and the trust file are all checked to contain this
    // fingerprint; an empty one would make those find() checks pass whatever the text, since
    // find("") returns 0, hence the assertion below.
    fingerprint_ = certificates_->Fingerprint(self);
    ASSERT_FALSE(fingerprint_.empty());
    server_.UseTls(self.certificate, self.key);
    ASSERT_TRUE(server_.Start());
    // The account is given this text, and the same text starts each trust file line the tests
    // expect, followed by a space and the fingerprint.
    server_text_ = "tls:127.0.0.1:" + std::to_string(server_.tls_port());
    harness_.WriteAccount(server_text_, server_.user(), server_.password());
    ASSERT_TRUE(server_.AddMessage(PlainMail("hello", "你好")));
  }

  std::string TrustFile() const { return harness_.Path(core::kTrustFileName); }
  void PressReceive() { driver::ClickToolButton(*harness_.window().tool_bar, 0); }
  // Only message boxes carrying the certificate caption count, so any other box the window shows
  // does not change the count.
  std::vector<gui::ScriptedDesktop::Call> CertificateBoxes() {
    std::vector<gui::ScriptedDesktop::Call> boxes;
    for (const auto& box : harness_.desktop().CallsOf(Kind::Message))
      if (box.caption == core::kCertificateCaption) boxes.push_back(box);
    return boxes;
  }
  // The mail store is selected first because RecordCount reports on whichever store is currently
  // selected.
  int64_t StoredMails() {
    auto& stores = harness_.program().stores;
    stores.SelectStore(core::kMailAlias);
    return stores.RecordCount();
  }
  // Folding stderr into stdout lets the refusal text and fingerprint be found in out, wherever the
  // tool writes them.
  CommandOutput RunStoreTool() {
    return RunCommandLine(std::string(STORE_TOOL) + " receive '" + harness_.folder().path().string() + "' 2>&1");
  }

  static TestCertificates* certificates_;
  DovecotServer server_;
  ProgramHarness harness_;
  std::string fingerprint_;
  std::string server_text_;
};

TestCertificates* ReceiveCertificate::certificates_ = nullptr;

TEST_F(ReceiveCertificate, WindowAsksAndANoChangesNothing) {
  // A trust line for a different host, so the file exists but trusts nothing for this server;
  // after the No it must still hold exactly this text.
  const std::string other = "tls:mail.example.com " + std::string(95, '0') + "\n";
  WriteWholeFile(TrustFile(), other);
  harness_.Start();
  // The answer is queued before the press because the question box appears while the receive click
  // is being handled.
  harness_.desktop().QueueMessageAnswer(gui::MessageBoxResult::No);
  PressReceive();

  const auto boxes = CertificateBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].buttons, gui::MessageButtons::YesNo);
  EXPECT_NE(boxes[0].text.find(server_text_), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("证书不受信任"), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find(fingerprint_), std::string::npos) << boxes[0].text;
  EXPECT_EQ(harness_.window().status_bar->Text(0), "连接收信服务器失败！证书不受信任。");
  EXPECT_EQ(StoredMails(), 0);
  EXPECT_EQ(ReadWholeFile(TrustFile()), other);
}

TEST_F(ReceiveCertificate, WindowRemembersAYesAndDoesNotAskAgain) {
  harness_.Start();
  harness_.desktop().QueueMessageAnswer(gui::MessageBoxResult::Yes);
  PressReceive();
  EXPECT_EQ(CertificateBoxes().size(), 1u);
  EXPECT_EQ(harness_.window().status_bar->Text(0), "接受完成");
  EXPECT_EQ(StoredMails(), 1);
  EXPECT_EQ(ReadWholeFile(TrustFile()), server_text_ + " " + fingerprint_ + "\n");
  // Only the owner may read and write the trust file; every other permission bit must be clear.
  EXPECT_EQ(std::filesystem::status(TrustFile()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  ASSERT_TRUE(server_.AddMessage(PlainMail("again", "又一封")));
  // Clearing the recorded calls makes the second press's boxes countable on their own.
  harness_.desktop().ClearCalls();
  PressReceive();
  EXPECT_TRUE(CertificateBoxes().empty());
  EXPECT_EQ(harness_.window().status_bar->Text(0), "接受完成");
  EXPECT_EQ(StoredMails(), 2);
}

TEST_F(ReceiveCertificate, StoreToolNamesTheCertificateAndFetchesOnceItIsTrusted) {
  // With nothing trusted the tool exits 1, reports that none was fetched, names the certificate
  // with its fingerprint, and creates no trust file, because it asks no question.
  const CommandOutput refused = RunStoreTool();
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_NE(refused.out.find("fetched 0\n"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("证书不受信任"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find(fingerprint_), std::string::npos) << refused.out;
  EXPECT_FALSE(std::filesystem::exists(TrustFile()));

  // Trust is written by hand in the same line format the window writes after a Yes.
  WriteWholeFile(TrustFile(), server_text_ + " " + fingerprint_ + "\n");
  const CommandOutput trusted = RunStoreTool();
  EXPECT_EQ(trusted.status, 0) << trusted.out;
  EXPECT_EQ(trusted.out, "fetched 1\n");
  // Starting the program only now opens the stores the tool wrote, so the count reflects the
  // tool's run.
  harness_.Start();
  EXPECT_EQ(StoredMails(), 1);
}

}  // namespace
}  // namespace vostrel::test
