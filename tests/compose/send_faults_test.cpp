// Sending against scripted servers, for the faults a real one will not make
// on demand. Each test ends with the whole conversation the server saw.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/gui/modal.h"
#include "platform/gui/test_driver.h"
#include "platform/smtp/smtp_client.h"
#include "tests/compose/compose_test_support.h"
#include "tests/compose/send_test_support.h"
#include "tests/support/scripted_server.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;
using After = ScriptedServer::After;
using Script = ScriptedServer::Script;
using Lines = std::vector<std::string>;

constexpr int kSendButton = 1;
constexpr int kNewMailButton = 2;
const std::string kEhlo = "EHLO " + smtp::LocalHostName();
const std::string kHelo = "HELO " + smtp::LocalHostName();
const std::string kMailFrom = std::string("MAIL FROM:<") + kAccountAddress + ">";

// Greeting, EHLO (which offers no STARTTLS) and HELO: the account has no
// password, so there is no login.
Script Greeted(const Script& rest) {
  Script script = {{"", "220 mail.test\r\n"}, {kEhlo, "250 mail.test\r\n"}, {kHelo, "250 mail.test\r\n"}};
  script.insert(script.end(), rest.begin(), rest.end());
  return script;
}

// One mail to `recipient` accepted, then the run's QUIT.
Script AcceptedThenQuit(const std::string& recipient) {
  return {{kMailFrom, "250 ok\r\n"},
          {"RCPT TO:<" + recipient + ">", "250 ok\r\n"},
          {"DATA", "354 go on\r\n"},
          ScriptedServer::DataBlock("250 accepted\r\n"),
          {"QUIT", "221 bye\r\n"}};
}

class SendFaults : public ::testing::Test {
 protected:
  void TearDown() override { gui::ClearModalHook(); }

  void Start(const ScriptedServer& server, const std::vector<QueuedMail>& mails = {},
             const std::vector<TestAttachment>& files = {}) {
    AddQueuedMails(harness_, mails, files);
    WriteSendAccount(harness_, {.smtp_server = server.address(), .password = ""});
    harness_.Start();
  }
  void SendQueue() { driver::ClickToolButton(*harness_.window().tool_bar, kSendButton); }

  ProgramHarness harness_;
};

// A server that refuses the session: the window's send stops at once; the
// queue goes on and every queued mail fails without a connection.
TEST_F(SendFaults, ConnectFailureIsSaidByBothCommands) {
  const Script refusing = {{"", "554 5.3.2 no service\r\n", After::kClose}};
  ScriptedServer server({refusing, refusing});
  Start(server, {{.id = "q1", .to = "a@x.test"}});
  StatusTexts status(harness_);
  SendQueue();
  EXPECT_EQ(status.texts(), (Lines{"正在连接发信服务器......", "连接发信服务器失败！", "正在发送第1封邮件",
                                   "未连接到SMTP服务器!",
                                   "共发送0封邮件；1封邮件发送失败，留待下次发送：未连接到SMTP服务器!"}));
  EXPECT_EQ(MailStatuses(harness_), std::vector<int>{2});

  status.Clear();
  InComposeWindow(harness_, kNewMailButton, [&](gui::Window& window) {
    ComposeBox(window, "收件人编辑框").SetText("a@x.test");
    PressComposeButton(window, "发送邮件按钮");
  });
  EXPECT_EQ(status.texts(), (Lines{"正在连接发信服务器......", "连接发信服务器失败！"}));
  EXPECT_EQ(server.Conversation(), Lines{});
  EXPECT_EQ(server.connections_accepted(), 2);
}

// The first mail's RCPT answer comes after the time-out: that connection is
// given up and the second mail goes over a fresh one, where the late answer
// can never pass for the answer to a later command.
TEST_F(SendFaults, AfterATimeOutTheNextMailGoesOverAFreshConnection) {
  ScriptedServer server({Greeted({{kMailFrom, "250 ok\r\n"}, {.expect = "RCPT TO:<a@x.test>", .reply = "250 late\r\n",
                                                               .delay_ms = 2300}}),
                         Greeted(AcceptedThenQuit("b@x.test"))});
  Start(server, {{.id = "q1", .to = "a@x.test"}, {.id = "q2", .to = "b@x.test"}});
  StatusTexts status(harness_);
  SendQueue();
  EXPECT_EQ(status.texts(), (Lines{"正在连接发信服务器......", "连接发信服务器成功！.", "正在发送第1封邮件",
                                   "接收数据超时!", "正在发送第2封邮件", "发送邮件成功；共发送1封邮件。",
                                   "共发送1封邮件；1封邮件发送失败，留待下次发送：接收数据超时!"}));
  EXPECT_EQ(MailStatuses(harness_), (std::vector<int>{2, 4}));
  const Lines conversation = server.Conversation();
  ASSERT_EQ(conversation.size(), 11u);
  EXPECT_EQ(conversation[3], "RCPT TO:<a@x.test>");
  EXPECT_EQ(conversation[4], kEhlo);  // the fresh connection's greeting
  EXPECT_EQ(conversation[7], "RCPT TO:<b@x.test>");
  EXPECT_EQ(conversation[10], "QUIT");
  EXPECT_EQ(server.connections_accepted(), 2);
}

// Mails whose addresses cannot be used, or whose files are not all stored,
// fail with their texts and send nothing to the server; the good one still goes.
TEST_F(SendFaults, MailsThatCannotGoAreSaidAndNothingOfThemIsSent) {
  const struct {
    QueuedMail mail;
    const char* text;
  } cases[] = {
      {{.to = "a@x.test, <broken"}, "目的邮件地址格式错误!"},
      {{.to = "a@x.test\r\nRCPT TO:<evil@x.test>"}, "目的邮件地址格式错误!"},
      {{.to = "a@x.test", .bcc = "名字 <>"}, "目的邮件地址格式错误!"},
      {{.to = "a@x.test", .cc = "tab\tinside@x.test"}, "目的邮件地址格式错误!"},
      {{.to = "a@x.test", .sender = "not an address"}, "发信人邮件地址格式错误!"},
      {{.to = "a@x.test", .reply_to = "r@x.test>"}, "回复邮件地址格式错误!"},
      // Its file is missing from the store: the mail would arrive without it.
      {{.to = "a@x.test", .attachment_count = 1}, "读取邮件附件失败!"},
      {{.to = " ; ,"}, "未指定发送地址!"},
  };
  std::vector<QueuedMail> mails;
  Lines expected = {"正在连接发信服务器......", "连接发信服务器成功！."};
  int k = 0;
  for (const auto& c : cases) {
    mails.push_back(c.mail);
    mails.back().id = "q" + std::to_string(++k);
    expected.push_back("正在发送第" + std::to_string(k) + "封邮件");
    expected.push_back(c.text);
  }
  mails.push_back({.id = "good", .to = "ok@x.test"});
  expected.push_back("正在发送第" + std::to_string(++k) + "封邮件");
  expected.push_back("发送邮件成功；共发送1封邮件。");
  expected.push_back("共发送1封邮件；8封邮件发送失败，留待下次发送：未指定发送地址!");

  ScriptedServer server({Greeted(AcceptedThenQuit("ok@x.test"))});
  Start(server, mails);
  StatusTexts status(harness_);
  SendQueue();
  EXPECT_EQ(status.texts(), expected);
  EXPECT_EQ(MailStatuses(harness_), (std::vector<int>{2, 2, 2, 2, 2, 2, 2, 2, 4}));
  const Lines conversation = server.Conversation();
  ASSERT_EQ(conversation.size(), 7u);
  EXPECT_EQ(conversation[2], kMailFrom);
  EXPECT_EQ(conversation[3], "RCPT TO:<ok@x.test>");
}

// A server that stops reading in the middle of a mail's file: the write
// gives up after the time-out and the text names the part it failed in.
TEST_F(SendFaults, AServerThatStopsReadingDuringAFileIsSaidAsAFileFailure) {
  ScriptedServer server({Greeted({{kMailFrom, "250 ok\r\n"},
                                  {"RCPT TO:<a@x.test>", "250 ok\r\n"},
                                  {"DATA", "354 go on\r\n", After::kStopReading}})});
  // Far more than the socket buffers hold.
  Start(server, {{.id = "f", .to = "a@x.test", .attachment_count = 1}},
        {{.mail_id = "f", .file_name = "big.bin", .data = std::string(8 << 20, 'x')}});
  StatusTexts status(harness_);
  SendQueue();
  ASSERT_GE(status.texts().size(), 4u);
  EXPECT_EQ(status.texts()[3], "发送附件数据失败!");
  EXPECT_EQ(MailStatuses(harness_), std::vector<int>{2});
  EXPECT_EQ(server.Conversation().size(), 5u);
}

// While the program waits for the answer to the end of a mail (which may
// take minutes), it takes no input but closing the program, which ends the
// run at once: the mail stays queued and nothing more is sent.
TEST_F(SendFaults, ClosingTheProgramEndsAQueueWaitingForTheServer) {
  ScriptedServer server({Greeted({{kMailFrom, "250 ok\r\n"},
                                  {"RCPT TO:<a@x.test>", "250 ok\r\n"},
                                  {"DATA", "354 go on\r\n"},
                                  {.expect = "", .reply = "", .after = After::kStall, .data_block = true}})});
  Start(server, {{.id = "q1", .to = "a@x.test"}, {.id = "q2", .to = "b@x.test"}});
  core::MainWindow& w = harness_.window();
  int windows_opened = 0;
  gui::SetModalHook([&](gui::Window&) { ++windows_opened; });
  RunWhen([&] { return server.received().size() == 6; },
          [&] {
            driver::ClickToolButton(*w.tool_bar, kNewMailButton);
            driver::ClickMenuItem(*w.exit_item);
          });
  const auto start = std::chrono::steady_clock::now();
  SendQueue();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_FALSE(w.window->IsOpen());
  EXPECT_EQ(windows_opened, 0);
  EXPECT_EQ(MailStatuses(harness_), (std::vector<int>{2, 2}));
  EXPECT_EQ(server.Conversation().size(), 6u);
}

// While the window's mail is on its way the window takes no input: a second
// press of its send button sends nothing more.
TEST_F(SendFaults, TheComposeWindowTakesNoInputWhileItsMailIsSent) {
  ScriptedServer server({Greeted({{kMailFrom, "250 ok\r\n"},
                                  {"RCPT TO:<a@x.test>", "250 ok\r\n"},
                                  {"DATA", "354 go on\r\n"},
                                  ScriptedServer::DataBlock("250 accepted\r\n", 500),
                                  {"QUIT", "221 bye\r\n"}})});
  Start(server);
  StatusTexts status(harness_);
  InComposeWindow(harness_, kNewMailButton, [&](gui::Window& window) {
    ComposeBox(window, "收件人编辑框").SetText("a@x.test");
    RunWhen([&] { return server.received().size() == 6; },
            [&] {
              PressComposeButton(window, "发送邮件按钮");
              driver::TypeInto(ComposeBox(window, "主题编辑框"), "typed");
            });
    PressComposeButton(window, "发送邮件按钮");
    EXPECT_EQ(ComposeBox(window, "主题编辑框").Text(), "");
  });
  EXPECT_EQ(status.texts(), (Lines{"正在连接发信服务器......", "连接邮件服务器成功,正在发送邮件", "发送邮件成功!"}));
  EXPECT_EQ(server.Conversation().size(), 7u);
  EXPECT_EQ(server.connections_accepted(), 1);
}

}  // namespace
}  // namespace vostrel::test
