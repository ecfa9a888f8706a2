// The whole way of a mail: written and saved in the compose window, sent
// from the queue through aiosmtpd into the Maildir a private Dovecot serves,
// and fetched back by our own receive run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/store_schemas.h"
#include "platform/gui/modal.h"
#include "platform/gui/test_driver.h"
#include "tests/compose/compose_test_support.h"
#include "tests/compose/send_test_support.h"
#include "tests/platform/pop3/dovecot_server.h"
#include "tests/support/real_server.h"
#include "tests/support/smtp_server.h"
#include "tests/support/temp_folder.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;

// Tool bar button indices passed to ClickToolButton; kNewMailButton is handed to InComposeWindow
// to open the compose window.
constexpr int kReceiveButton = 0;
constexpr int kSendButton = 1;
constexpr int kNewMailButton = 2;

// Every byte value, many times over, so no byte is lost or changed on the way.
std::string AllBytes() {
  // Because 7 is odd, i*7 runs through every byte value within each block of 256 consecutive i,
  // and i/256 shifts each block: i=1 gives 7, i=256 gives 1793 & 0xFF = 1.
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

TEST(SendRoundTrip, ASavedChineseMailWithTwoFilesComesBackWhole) {
  VOSTREL_REQUIRE_INSTALLED(DovecotServer::IsInstalled(), "dovecot");
  VOSTREL_REQUIRE_INSTALLED(SmtpServer::IsInstalled(), "aiosmtpd");
  DovecotServer dovecot;
  ASSERT_TRUE(dovecot.Start());
  SmtpServer smtp;
  // The SMTP server accepts the Dovecot login and drops each accepted mail into Dovecot's Maildir,
  // so the POP3 receive run can fetch what was sent.
  smtp.SetLogin(dovecot.user(), dovecot.password());
  smtp.DeliverInto(dovecot.maildir());
  ASSERT_TRUE(smtp.Start());

  ProgramHarness harness;
  WriteSendAccount(harness, {.smtp_server = smtp.address(), .user = dovecot.user(), .password = dovecot.password(),
                             .pop3_server = dovecot.address()});
  harness.Start();
  // Full-width brackets and CJK in the file name check that the name survives attachment encoding
  // both ways.
  const std::string report = harness.Path("报告（最终版）.txt");
  const std::string report_bytes = "第一季度：镕、祎、€ 都在。\r\n";
  WriteWholeFile(report, report_bytes);
  const std::string data = harness.Path("data.bin");
  WriteWholeFile(data, AllBytes());
  InComposeWindow(harness, kNewMailButton, [&](gui::Window& window) {
    ComposeBox(window, "收件人编辑框").SetText("王五 <wang@example.cn>");
    ComposeBox(window, "主题编辑框").SetText("往返测试：镕与祎的附件");
    ComposeBox(window, "内容编辑框").SetText("你好，\n这是往返测试。\n第三行 with ASCII.");
    // The file dialog's answer is queued before each add-attachment press, so the dialog that
    // press opens returns that path; the two files attach in this order.
    for (const std::string& path : {report, data}) {
      harness.desktop().QueueFileAnswer(path);
      PressComposeButton(window, "添加附件按钮");
    }
    PressComposeButton(window, "保存邮件按钮");
  });
  // Saving leaves one mail record, with status 2, the status QueuedMail defaults to.
  ASSERT_EQ(MailStatuses(harness), std::vector<int>{2});

  driver::ClickToolButton(*harness.window().tool_bar, kSendButton);
  ASSERT_EQ(harness.window().status_bar->Text(0), "发送邮件成功；共发送1封邮件。");
  // Sending moves that same record from status 2 to 4 rather than adding another.
  ASSERT_EQ(MailStatuses(harness), std::vector<int>{4});
  driver::ClickToolButton(*harness.window().tool_bar, kReceiveButton);
  ASSERT_EQ(harness.window().status_bar->Text(0), "接受完成");

  // Two records: the sent mail and its copy fetched back over POP3, the copy second.
  const std::vector<core::MailRecord> mails = StoredMails(harness);
  ASSERT_EQ(mails.size(), 2u);
  const core::MailRecord& got = mails[1];
  EXPECT_EQ(got.status, core::kReceivedStatus);
  EXPECT_EQ(got.subject, "往返测试：镕与祎的附件");
  // The body's bare \n line ends come back as \r\n.
  EXPECT_EQ(got.plain_text, "你好，\r\n这是往返测试。\r\n第三行 with ASCII.");
  // Sender and reply addresses are the account's kAccountAddress, not the recipient's, since the
  // mail left from that account.
  EXPECT_EQ(got.sender_address, kAccountAddress);
  EXPECT_EQ(got.reply_address, kAccountAddress);
  EXPECT_EQ(got.attachment_count, 2);

  std::vector<core::AttachmentRecord> received;
  // Only attachments of the fetched mail count; any attachment records of the sent mail are
  // skipped by mail id.
  for (core::AttachmentRecord& a : StoredAttachments(harness))
    if (a.mail_id == got.id) received.push_back(std::move(a));
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].file_name, "报告（最终版）.txt");
  EXPECT_EQ(received[0].data, report_bytes);
  EXPECT_EQ(received[1].file_name, "data.bin");
  // EXPECT_TRUE on == keeps a failure from printing two 200000-byte strings; the size is streamed
  // instead.
  EXPECT_TRUE(received[1].data == AllBytes()) << received[1].data.size() << " bytes";
}

}  // namespace
}  // namespace vostrel::test
