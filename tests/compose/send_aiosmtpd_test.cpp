// Sending against a real aiosmtpd: what reaches the server for a mail sent
// from the compose window and for the queue, and what the status bar says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/modal.h"
#include "platform/gui/test_driver.h"
#include "platform/mime/parse_mail.h"
#include "tests/compose/compose_test_support.h"
#include "tests/compose/send_test_support.h"
#include "tests/support/real_server.h"
#include "tests/support/smtp_server.h"
#include "tests/support/temp_folder.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;
using Lines = std::vector<std::string>;

constexpr int kSendButton = 1;
constexpr int kNewMailButton = 2;

// Names and bytes of a message's attachments, parsed back by our own reader.
std::vector<std::pair<std::string, std::string>> FilesOf(const std::string& message) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const mime::AttachmentInfo& a : mime::ParseMail(message).attachments) files.emplace_back(a.file_name, a.data);
  return files;
}

class SendToAiosmtpd : public ::testing::Test {
 protected:
  void SetUp() override {
    VOSTREL_REQUIRE_INSTALLED(SmtpServer::IsInstalled(), "aiosmtpd");
    ASSERT_TRUE(server_.Start());
  }
  void TearDown() override { gui::ClearModalHook(); }

  void Start(ProgramHarness& harness, const std::string& user, const std::string& password) {
    WriteSendAccount(harness, {.smtp_server = server_.address(), .user = user, .password = password});
    harness.Start();
  }
  void Start() { Start(harness_, server_.user(), server_.password()); }

  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = harness_.Path(name);
    WriteWholeFile(path, bytes);
    return path;
  }

  SmtpServer server_;
  ProgramHarness harness_;
};

TEST_F(SendToAiosmtpd, ComposedMailGoesToEachRecipientInListOrderAndNamesNoBlindCopy) {
  Start();
  StatusTexts status(harness_);
  ComposeBoxes before, after;
  InComposeWindow(harness_, kNewMailButton, [&](gui::Window& window) {
    ComposeBox(window, "收件人编辑框").SetText("a@x.test;b@x.test, 名字 <c@x.test>");
    ComposeBox(window, "暗送编辑框").SetText("hidden@x.test");
    ComposeBox(window, "主题编辑框").SetText("hello");
    ComposeBox(window, "内容编辑框").SetText("line one\nline two");
    before = ReadComposeBoxes(window);
    PressComposeButton(window, "发送邮件按钮");
    after = ReadComposeBoxes(window);
  });

  EXPECT_EQ(status.texts(), (Lines{"正在连接发信服务器......", "连接邮件服务器成功,正在发送邮件", "发送邮件成功!"}));
  const auto mails = server_.Mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].greeting, "EHLO");
  EXPECT_EQ(mails[0].auth_mechanism, "LOGIN");
  EXPECT_EQ(mails[0].auth_user, server_.user());
  EXPECT_EQ(mails[0].sender, kAccountAddress);
  EXPECT_EQ(mails[0].recipients, (Lines{"a@x.test", "b@x.test", "c@x.test", "hidden@x.test"}));
  const std::string& message = mails[0].message;
  EXPECT_EQ(HeaderLine(message, "To"), "a@x.test,b@x.test,=?gb2312?B?w/vX1g==?= <c@x.test>");
  EXPECT_EQ(HeaderLine(message, "From"), kAccountAddress);
  EXPECT_EQ(HeaderLine(message, "Reply-To"), kAccountAddress);
  EXPECT_EQ(message.find("\r\nCc:"), std::string::npos);
  EXPECT_EQ(message.find("hidden"), std::string::npos);
  const mime::MailInfo parsed = mime::ParseMail(message);
  EXPECT_EQ(parsed.subject, "hello");
  EXPECT_EQ(parsed.plain_text, "line one\r\nline two");
  // Nothing is stored and the window keeps the mail.
  EXPECT_TRUE(MailStatuses(harness_).empty());
  EXPECT_EQ(after, before);
}

// Each window's mail carries exactly the files attached in it, with the
// bytes they had when added.
TEST_F(SendToAiosmtpd, EachComposeWindowSendsOnlyItsOwnFiles) {
  Start();
  const std::string path = File("a.txt", "first bytes");
  InComposeWindow(harness_, kNewMailButton, [&](gui::Window& window) {
    harness_.desktop().QueueFileAnswer(path);
    PressComposeButton(window, "添加附件按钮");
    WriteWholeFile(path, "changed");
    ComposeBox(window, "收件人编辑框").SetText("a@x.test");
    PressComposeButton(window, "发送邮件按钮");
  });
  InComposeWindow(harness_, kNewMailButton, [&](gui::Window& window) {
    ComposeBox(window, "收件人编辑框").SetText("a@x.test");
    PressComposeButton(window, "发送邮件按钮");
  });
  const auto mails = server_.Mails();
  ASSERT_EQ(mails.size(), 2u);
  using Files = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(FilesOf(mails[0].message), (Files{{"a.txt", "first bytes"}}));
  EXPECT_EQ(FilesOf(mails[1].message), Files{});
}

// With the user name or the password empty the client greets with HELO and
// does not log in.
TEST_F(SendToAiosmtpd, HeloWithoutLoginWhenUserOrPasswordIsEmpty) {
  const struct {
    const char* user;
    const char* password;
  } cases[] = {{"sender", ""}, {"", "smtp-secret"}};
  for (const auto& c : cases) {
    ProgramHarness harness;
    AddQueuedMails(harness, {{.id = "k", .to = "a@x.test"}});
    Start(harness, c.user, c.password);
    driver::ClickToolButton(*harness.window().tool_bar, kSendButton);
    EXPECT_EQ(MailStatuses(harness), std::vector<int>{4}) << c.user;
  }
  const auto mails = server_.Mails();
  ASSERT_EQ(mails.size(), 2u);
  for (const auto& mail : mails) {
    EXPECT_EQ(mail.greeting, "HELO");
    EXPECT_EQ(mail.auth_mechanism, "");
  }
}

// The second of three queued mails is refused: it stays queued, the others
// move to the sent folder, a received mail between them is left alone, and
// the closing text counts the two sent and the one that failed.
TEST_F(SendToAiosmtpd, QueueGoesOnPastARefusedMailAndCountsOnlyTheSentOnes) {
  AddQueuedMails(harness_, {{.id = "q1", .to = "one@x.test", .subject = "first"},
                            {.id = "r1", .to = "me@x.test", .subject = "received", .status = 1},
                            {.id = "q2", .to = "refused@x.test", .subject = "second"},
                            {.id = "q3", .to = "three@x.test", .cc = "copy@x.test", .subject = "third"}});
  Start();
  StatusTexts status(harness_);
  driver::ClickToolButton(*harness_.window().tool_bar, kSendButton);

  const std::string refusal = "550 5.1.1 <refused@x.test>: recipient refused";
  EXPECT_EQ(status.texts(), (Lines{"正在连接发信服务器......", "连接发信服务器成功！.", "正在发送第1封邮件",
                                   "发送邮件成功；共发送1封邮件。", "正在发送第2封邮件", refusal,
                                   "正在发送第3封邮件", "发送邮件成功；共发送2封邮件。",
                                   "共发送2封邮件；1封邮件发送失败，留待下次发送：" + refusal}));
  EXPECT_EQ(MailStatuses(harness_), (std::vector<int>{4, 1, 2, 4}));
  const auto mails = server_.Mails();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mime::ParseMail(mails[0].message).subject, "first");
  EXPECT_EQ(mails[1].recipients, (Lines{"three@x.test", "copy@x.test"}));
  EXPECT_EQ(HeaderLine(mails[1].message, "Cc"), "copy@x.test");

  // A second run sends only the mail still queued.
  status.Clear();
  driver::ClickToolButton(*harness_.window().tool_bar, kSendButton);
  EXPECT_EQ(server_.Mails().size(), 2u);
  EXPECT_EQ(status.texts().back(), "共发送0封邮件；1封邮件发送失败，留待下次发送：" + refusal);
}

// A queued mail goes out with the files stored under its key, and with no
// file of another mail.
TEST_F(SendToAiosmtpd, QueuedMailArrivesWithItsStoredFiles) {
  const std::string binary("\x00\x01\xff\r\n.\r\nend", 11);
  AddQueuedMails(harness_,
                 {{.id = "other", .to = "a@x.test", .status = 4, .attachment_count = 1},
                  {.id = "mine", .to = "a@x.test", .subject = "附件", .attachment_count = 2}},
                 {{.mail_id = "other", .file_name = "other.txt", .data = "not mine"},
                  {.mail_id = "mine", .file_name = "报告 一.doc", .data = binary},
                  {.mail_id = "mine", .file_name = "b.txt", .data = std::string(100000, 'b')}});
  Start();
  driver::ClickToolButton(*harness_.window().tool_bar, kSendButton);

  EXPECT_EQ(MailStatuses(harness_), (std::vector<int>{4, 4}));
  const auto mails = server_.Mails();
  ASSERT_EQ(mails.size(), 1u);
  using Files = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(FilesOf(mails[0].message), (Files{{"报告 一.doc", binary}, {"b.txt", std::string(100000, 'b')}}));
}

}  // namespace
}  // namespace vostrel::test
