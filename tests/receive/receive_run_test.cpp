// The receive run against a scripted POP3 peer: the texts, boxes and stores
// of each outcome, and the faults a real server will not produce on demand.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "core/store_schemas.h"
#include "platform/gui/event_loop.h"
#include "platform/gui/test_driver.h"
#include "receive/receive_window.h"
#include "tests/support/program_harness.h"
#include "tests/support/scripted_server.h"
#include "tests/receive/mail_fixtures.h"
#include "tests/support/file_size_limit.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;
using Kind = gui::ScriptedDesktop::Kind;
using Script = ScriptedServer::Script;

// Builds a POP3 multi-line reply: "+OK", each line with CRLF added, then the lone-dot end mark.
// Listing({}) gives "+OK\r\n.\r\n", the answer for an empty mailbox. Lines go in as given, with no
// dot doubled.
std::string Listing(const std::vector<std::string>& lines) {
  std::string reply = "+OK\r\n";
  for (const auto& line : lines) reply += line + "\r\n";
  return reply + ".\r\n";
}

// The mail must already end in CRLF, because the end mark is appended directly; otherwise ".\r\n"
// would join the mail's last line.
std::string Retrieved(const std::string& mail) { return "+OK\r\n" + mail + ".\r\n"; }

// Asked before the first of several messages is fetched; without pipelining
// the requests go one at a time, as these scripts expect.
constexpr const char* kNoCapabilities = "-ERR\r\n";

// Runs the task once events are processed after `milliseconds`.
void QueueAfter(int milliseconds, std::function<void()> task) {
  // The due time is fixed once, when the task is queued, not when the first poll runs.
  const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // The polling function lives in a shared_ptr so it can post itself again. It holds only a
  // weak_ptr to itself, so there is no cycle; each posted closure holds the strong reference that
  // keeps it alive until the next pass.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [due, task = std::move(task), self = std::weak_ptr(poll)] {
    // Once due, the task runs and nothing is posted again, so the last closure releases the
    // function. The task runs on the first pass at or after `due`, not at that exact moment.
    if (std::chrono::steady_clock::now() >= due) return task();
    // Not due yet: it goes back on the queue, so the clock is checked again each time the event
    // loop runs tasks.
    if (auto again = self.lock()) gui::PostTask([again] { (*again)(); });
  };
  // Nothing runs until something processes posted tasks, for example a receive run that yields to
  // the event loop while it waits.
  gui::PostTask([poll] { (*poll)(); });
}

// Each test gets a fresh harness_, so its folder, stores and desktop calls start empty.
class ReceiveRun : public ::testing::Test {
 protected:
  // The account is written into the harness folder before the program is started on it.
  void StartWith(ScriptedServer& server) {
    harness_.WriteAccount(server.address(), "user", "secret");
    harness_.Start();
  }
  // Tool button 0 is the receive button, as these tests press it.
  void PressReceive() { driver::ClickToolButton(*harness_.window().tool_bar, 0); }
  std::string Status() { return harness_.window().status_bar->Text(0); }
  // Reads one text field from every record of the named store, from the first record to the end.
  // This selects that store in the program's own StoreSet and leaves its cursor past the last
  // record.
  std::vector<std::string> StoredIds(const char* alias, const char* field) {
    auto& stores = harness_.program().stores;
    stores.SelectStore(alias);
    std::vector<std::string> ids;
    for (stores.GoToFirstRecord(); stores.CurrentRecord() < stores.RecordCount(); stores.SkipRecord())
      ids.push_back(stores.ReadText(field));
    return ids;
  }
  std::vector<std::string> MailIds() { return StoredIds(core::kMailAlias, core::kMailId); }
  std::vector<std::string> SeenIds() { return StoredIds(core::kSeenAlias, core::kMailId); }

  ProgramHarness harness_;
};

// Folder tree item 0 is the account item. With it selected, the run stops at the status text and
// never connects.
TEST_F(ReceiveRun, AccountItemSelectedAsksForAnAccountAndDoesNotConnect) {
  ScriptedServer server(std::vector<Script>{});
  StartWith(server);
  harness_.window().folder_tree->Select(0);
  PressReceive();
  EXPECT_EQ(Status(), "请选择你要收取邮件的帐户！");
  EXPECT_EQ(server.connections_accepted(), 0);
}

TEST_F(ReceiveRun, RefusedLoginShowsConnectFailure) {
  ScriptedServer server(std::vector<Script>{
      Pop3Greeted({{"USER user", "+OK\r\n"}, {"PASS secret", "-ERR denied\r\n"}})});
  StartWith(server);
  PressReceive();
  EXPECT_EQ(Status(), "连接收信服务器失败！");
  // The server the run tried is recorded even though login failed.
  EXPECT_EQ(harness_.program().state.current_pop3_server, server.address());
  EXPECT_TRUE(MailIds().empty());
}

TEST_F(ReceiveRun, ServerWithoutTlsIsRefusedWithHowToAllowIt) {
  // The step with an empty request is the greeting. CAPA lists only USER and no STLS, so a
  // "starttls:" account must refuse to log in.
  ScriptedServer server(std::vector<Script>{Script{{"", "+OK ready\r\n"}, {"CAPA", "+OK\r\nUSER\r\n.\r\n"}}});
  harness_.WriteAccount("starttls:" + server.address(), "user", "secret");
  harness_.Start();
  PressReceive();
  EXPECT_EQ(Status(), "连接收信服务器失败！无法连接到服务器：服务器不支持加密连接。如确需明文登录，请在服务器地址前加 plain: 。");
  EXPECT_TRUE(MailIds().empty());
}

// One failing read: `name` becomes the test name suffix, `script` is the whole conversation, and
// `box` is the expected message box text.
struct ReadFailure {
  const char* name;
  Script script;
  const char* box;
};

class ReceiveReadFailures : public ReceiveRun, public ::testing::WithParamInterface<ReadFailure> {};

// Exactly one box is expected, with the fixed caption, an OK button and no icon, and no mail is
// stored.
TEST_P(ReceiveReadFailures, ShowTheErrorBoxAndStoreNothing) {
  ScriptedServer server({GetParam().script});
  StartWith(server);
  PressReceive();
  const auto boxes = harness_.desktop().CallsOf(Kind::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, GetParam().box);
  EXPECT_EQ(boxes[0].caption, "读取邮件错误");
  EXPECT_EQ(boxes[0].buttons, gui::MessageButtons::Ok);
  EXPECT_EQ(boxes[0].icon, gui::MessageIcon::None);
  EXPECT_TRUE(MailIds().empty());
}

// The name lambda uses each `name` as the test suffix, so names must be distinct and valid in a
// test name.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ReceiveReadFailures,
    ::testing::Values(ReadFailure{"Status", LoggedIn({{"STAT", "-ERR busy\r\n"}}), "获取邮件信息出错:获取邮件信息错误。"},
                      ReadFailure{"SizeList", LoggedIn({{"STAT", "+OK 1 10\r\n"}, {"LIST", "-ERR nope\r\n"}}),
                                  "获取邮件大小出错:没有这封邮件。"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three presses use the three scripts in order, one connection each. Each STAT total in octets is
// expected as whole kilobytes, rounded down.
TEST_F(ReceiveRun, EmptyMailboxFinishesWithBoxThenQuit) {
  const struct {
    const char* total;
    int64_t kilobytes;
  } totals[] = {{"1023", 0}, {"2048", 2}, {"3221225472", 3145728}};
  std::vector<Script> scripts;
  for (const auto& t : totals)
    scripts.push_back(LoggedIn({{"STAT", std::string("+OK 0 ") + t.total + "\r\n"},
                                {"LIST", Listing({})},
                                {"QUIT", "+OK bye\r\n"}}));
  ScriptedServer server(scripts);
  StartWith(server);
  for (const auto& t : totals) {
    // The desktop calls are cleared before each press, so the box count covers this run only.
    harness_.desktop().ClearCalls();
    PressReceive();
    EXPECT_EQ(harness_.program().state.total_mail_size, t.kilobytes) << t.total;
    EXPECT_EQ(Status(), "接受完成");
    const auto boxes = harness_.desktop().CallsOf(Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "接受邮件完毕！");
    EXPECT_EQ(boxes[0].caption, "接受完成");
    EXPECT_EQ(boxes[0].icon, gui::MessageIcon::Information);
  }
  // The last run still ends its session with QUIT.
  EXPECT_EQ(server.received().back(), "QUIT");
}

// The arguments are the current message, the message count and the total size in kilobytes, as the
// expected text shows them.
TEST(ReceiveProgress, TextNamesTotalCountAndMessage) {
  EXPECT_EQ(receive::ReceiveProgressText(3, 7, 2050), "邮件总大小：2050k   共有 7 个邮件     3/7");
}

// Message 2 has no identifier and message 3 breaks off: neither is stored,
// the status names each with its cause, and the next run fetches exactly those two.
TEST_F(ReceiveRun, FailedIdentifierAndDownloadAreFetchedByTheNextRun) {
  // Both connections list the same three sizes, so the second run sees the same mailbox.
  const std::string sizes = Listing({"1 100", "2 200", "3 300"});
  // In the first session UIDL leaves out message 2, so the run asks "UIDL 2" alone and gets -ERR.
  // The RETR 3 answer stops mid-header and the server closes. The second session has no RETR 1, so
  // a refetch of the stored id-a would find no scripted answer.
  ScriptedServer server(
      {LoggedIn({{"STAT", "+OK 3 600\r\n"},
                 {"LIST", sizes},
                 {"UIDL", Listing({"1 id-a", "3 id-c"})},
                 {"UIDL 2", "-ERR no such message\r\n"},
                 {"CAPA", kNoCapabilities},
                 {"RETR 1", Retrieved(PlainMail("one", "first"))},
                 {"RETR 3", "+OK\r\nFrom: x@example.cn\r\nSubject: cut", ScriptedServer::After::kClose}}),
       LoggedIn({{"STAT", "+OK 3 600\r\n"},
                 {"LIST", sizes},
                 {"UIDL", Listing({"1 id-a", "2 id-b", "3 id-c"})},
                 {"CAPA", kNoCapabilities},
                 {"RETR 2", Retrieved(PlainMail("two", "second"))},
                 {"RETR 3", Retrieved(MailWithTwoAttachments())},
                 {"QUIT", "+OK\r\n"}})});
  StartWith(server);
  PressReceive();
  // Only message 1 was stored and marked seen. The failed ones are in neither store, which is what
  // lets the next run fetch them.
  EXPECT_EQ(MailIds(), std::vector<std::string>{"id-a"});
  EXPECT_EQ(SeenIds(), std::vector<std::string>{"id-a"});
  EXPECT_EQ(Status(),
            "接受完成；第 2 封邮件未能收取：获取邮件标识失败。"
            "第 3 封邮件未能收取：下载邮件时服务器断开了连接。下次收取时再试。");
  // Column 4 of the mail list shows the listed size of each stored message.
  EXPECT_EQ(harness_.MailListColumn(4), std::vector<std::string>{"100"});

  // The second press opens the second scripted session.
  PressReceive();
  EXPECT_EQ(MailIds(), (std::vector<std::string>{"id-a", "id-b", "id-c"}));
  EXPECT_EQ(SeenIds(), (std::vector<std::string>{"id-a", "id-b", "id-c"}));
  // Both attachments of the two-attachment mail are stored under its identifier, id-c.
  EXPECT_EQ(StoredIds(core::kAttachmentAlias, core::kAttachmentMailId),
            (std::vector<std::string>{"id-c", "id-c"}));
  EXPECT_EQ(harness_.MailListColumn(4), (std::vector<std::string>{"100", "200", "300"}));
  EXPECT_EQ(Status(), "接受完成");
}

// A message that costs the connection: the run logs in again and goes on
// with the next message; the status names the real cause.
struct ConnectionFault {
  // Used as the test name suffix.
  const char* name;
  // The step that replaces the answer to RETR 2; it faults in a way that costs the connection.
  ScriptedServer::Step retr2;
  // The expected cause text inside the status.
  const char* cause;
};

class ReceiveConnectionFaults : public ReceiveRun, public ::testing::WithParamInterface<ConnectionFault> {};

// After the fault, the second session starts with UIDL and goes to RETR 3. The run reuses the
// counts and sizes it already has, and does not retry message 2.
TEST_P(ReceiveConnectionFaults, LaterMessagesAreStillFetched) {
  const std::string uidl = Listing({"1 id-a", "2 id-b", "3 id-c"});
  ScriptedServer server({LoggedIn({{"STAT", "+OK 3 600\r\n"},
                                   {"LIST", Listing({"1 100", "2 200", "3 300"})},
                                   {"UIDL", uidl},
                                   {"CAPA", kNoCapabilities},
                                   {"RETR 1", Retrieved(PlainMail("one", "first"))},
                                   GetParam().retr2}),
                         LoggedIn({{"UIDL", uidl}, {"RETR 3", Retrieved(PlainMail("three", "third"))},
                                   {"QUIT", "+OK\r\n"}})});
  StartWith(server);
  PressReceive();
  EXPECT_EQ(MailIds(), (std::vector<std::string>{"id-a", "id-c"}));
  EXPECT_EQ(SeenIds(), (std::vector<std::string>{"id-a", "id-c"}));
  EXPECT_EQ(Status(), std::string("接受完成；第 2 封邮件未能收取：") + GetParam().cause + "下次收取时再试。");
  // Two connections prove the run logged in again, rather than stopping after the fault.
  EXPECT_EQ(server.connections_accepted(), 2);
}

// Each line is 998 'x' plus CRLF, 1000 bytes, within the mail line limit. The loop stops at the
// first size of at least 2 << 20 = 2097152 bytes: 2097 lines give 2097000, so 2098 lines give
// 2098000 bytes. That is far above the 200 listed for message 2.
std::string TwoMebibytes() {
  std::string lines;
  while (lines.size() < (2u << 20)) lines += std::string(998, 'x') + "\r\n";
  return lines;
}

// OverlongLine sends 1,100,000 bytes on one line. GarbageStatus answers with neither +OK nor -ERR.
INSTANTIATE_TEST_SUITE_P(
    Faults, ReceiveConnectionFaults,
    ::testing::Values(
        ConnectionFault{"DroppedMidAnswer", {"RETR 2", "+OK\r\nSubject: cut\r\n", ScriptedServer::After::kClose},
                        "下载邮件时服务器断开了连接。"},
        ConnectionFault{"OverlongLine", {"RETR 2", "+OK\r\n" + std::string(1100000, 'x') + "\r\n.\r\n"},
                        "服务器发送的行过长。"},
        ConnectionFault{"FarBeyondListedSize", {"RETR 2", "+OK\r\n" + TwoMebibytes() + ".\r\n"},
                        "邮件比服务器所报的大小大得多。"},
        ConnectionFault{"GarbageStatus", {"RETR 2", "HELLO?\r\n"}, "下载邮件失败。"}),
    [](const auto& info) { return std::string(info.param.name); });

// Identifiers with blanks are whole; a repeated one is a failure named as
// such, and its message is not downloaded as if it were the first one.
TEST_F(ReceiveRun, IdentifiersKeepBlanksAndRepeatsAreReported) {
  // UIDL identifiers hold blanks, and message 3 repeats message 1's "box 1". There is no RETR 3
  // step, so only a run that skips the repeat gets to QUIT.
  ScriptedServer server({LoggedIn({{"STAT", "+OK 3 300\r\n"},
                                   {"LIST", Listing({"1 100", "2 100", "3 100"})},
                                   {"UIDL", Listing({"1 box 1", "2 box 2", "3 box 1"})},
                                   {"CAPA", kNoCapabilities},
                                   {"RETR 1", Retrieved(PlainMail("one", "first"))},
                                   {"RETR 2", Retrieved(PlainMail("two", "second"))},
                                   {"QUIT", "+OK\r\n"}})});
  StartWith(server);
  PressReceive();
  EXPECT_EQ(MailIds(), (std::vector<std::string>{"box 1", "box 2"}));
  EXPECT_EQ(Status(), "接受完成；第 3 封邮件未能收取：服务器给它的邮件标识与第 1 封邮件相同。下次收取时再试。");
  const auto received = server.received();
  // No RETR 3 was sent, so the repeat was caught before downloading.
  EXPECT_EQ(std::count(received.begin(), received.end(), "RETR 3"), 0);
  EXPECT_EQ(received.back(), "QUIT");
}

// Closing the program while the run waits on a server that trickles ends the
// run at once: no box, nothing more asked, what was stored stays.
TEST_F(ReceiveRun, ClosingTheProgramEndsARunThatWaits) {
  // The answer to RETR 2 is a body of about 100000 bytes, which the script sends slowly.
  const std::string slow = "+OK\r\nSubject: slow\r\n\r\n" + std::string(100000, 's') + "\r\n.\r\n";
  // The two ways to close are tried in turn.
  const struct {
    const char* name;
    std::function<void(core::MainWindow&)> close;
  } ways[] = {{"exit item", [](core::MainWindow& w) { driver::ClickMenuItem(*w.exit_item); }},
              {"close box", [](core::MainWindow& w) { driver::CloseByCloseBox(*w.window); }}};
  // Each way gets its own server and harness, because the first way closes its window for good.
  for (const auto& way : ways) {
    ScriptedServer server({LoggedIn({{"STAT", "+OK 2 600\r\n"},
                                     {"LIST", Listing({"1 100", "2 100000"})},
                                     {"UIDL", Listing({"1 id-a", "2 id-b"})},
                                     {"CAPA", kNoCapabilities},
                                     {"RETR 1", Retrieved(PlainMail("one", "first"))},
                                     {"RETR 2", slow, ScriptedServer::After::kNothing, {1, 100}}})});
    ProgramHarness harness;
    harness.WriteAccount(server.address(), "user", "secret");
    harness.Start();
    core::MainWindow& w = harness.window();
    // While it waits, the window takes no other input: a click on the
    // home page button opens nothing.
    gui::PostTask([&w] { driver::ClickToolButton(*w.tool_bar, 6); });
    // The close is queued to run 600 ms later, from inside the run's wait, while RETR 2 is still
    // arriving.
    QueueAfter(600, [&w, &way] { way.close(w); });
    const auto start = std::chrono::steady_clock::now();
    // This click returns only when the run ends. The check below bounds how long that took, so the
    // run must have ended on the close, not by finishing the slow answer.
    driver::ClickToolButton(*w.tool_bar, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << way.name;
    EXPECT_FALSE(w.window->IsOpen()) << way.name;
    EXPECT_TRUE(harness.desktop().CallsOf(Kind::Message).empty()) << way.name;
    // No desktop call at all: no box, and the earlier click on tool button 6 opened nothing.
    EXPECT_EQ(harness.desktop().Calls().size(), 0u) << way.name;
    auto& stores = harness.program().stores;
    stores.SelectStore(core::kMailAlias);
    stores.GoToFirstRecord();
    // Message 1 was stored before the close and stays; message 2 was never stored.
    EXPECT_EQ(stores.RecordCount(), 1) << way.name;
    EXPECT_EQ(stores.ReadText(core::kMailId), "id-a") << way.name;
  }
}

TEST_F(ReceiveRun, PressingReceiveDuringARunStartsNoSecondRun) {
  // The second session is only reached if a second run connects.
  ScriptedServer server({LoggedIn({{"STAT", "+OK 1 100\r\n"},
                                   {"LIST", Listing({"1 100"})},
                                   {"UIDL", Listing({"1 only"})},
                                   {"RETR 1", Retrieved(PlainMail("x", "y"))},
                                   {"QUIT", "+OK\r\n"}}),
                         LoggedIn({{"STAT", "+OK 0 0\r\n"}})});
  StartWith(server);
  int pressed = 0;
  // This task first runs when the run yields to the event loop. The press it makes there must be
  // ignored.
  gui::PostTask([&] {
    ++pressed;
    PressReceive();  // inside the run's first yield
  });
  PressReceive();
  // pressed being 1 shows the inner press happened, so the single connection below shows it
  // started nothing.
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(server.connections_accepted(), 1);
  EXPECT_EQ(MailIds(), std::vector<std::string>{"only"});
}

TEST_F(ReceiveRun, RowsAreAppendedWhateverFolderIsShown) {
  ScriptedServer server({LoggedIn({{"STAT", "+OK 1 100\r\n"},
                                   {"LIST", Listing({"1 100"})},
                                   {"UIDL", Listing({"1 new-one"})},
                                   {"RETR 1", Retrieved(PlainMail("x", "y"))},
                                   {"QUIT", "+OK\r\n"}})});
  StartWith(server);
  // Even with another folder shown, the new mail's row is added to the list.
  harness_.window().folder_tree->Select(4);  // the sent folder, still under the account
  PressReceive();
  EXPECT_EQ(harness_.MailListColumn(0), std::vector<std::string>{"new-one"});
  // Selecting folder 1 afterwards still shows exactly one row, so the row was not added twice.
  harness_.window().folder_tree->Select(1);
  EXPECT_EQ(harness_.MailListColumn(0), std::vector<std::string>{"new-one"});
}

}  // namespace
}  // namespace vostrel::test

namespace vostrel::test {
namespace {

// A store that did not open at start: the run says which and why before it
// connects, and nothing lands in the stores that did open.
TEST_F(ReceiveRun, AStoreThatDidNotOpenStopsTheRunBeforeItConnects) {
  ScriptedServer server(std::vector<Script>{});
  // The store file is overwritten before Start, so the program opens it, finds it damaged and
  // notes that.
  WriteWholeFile(harness_.Path("xuhao.edb"), "damaged: not a store any more");
  StartWith(server);
  PressReceive();
  EXPECT_EQ(Status(), "无法收取邮件：xuhao.edb：不是本程序的数据库文件或已损坏");
  EXPECT_EQ(server.connections_accepted(), 0);
  EXPECT_TRUE(MailIds().empty());
  EXPECT_TRUE(StoredIds(core::kAttachmentAlias, core::kAttachmentMailId).empty());
}

// A write that fails names the store file and why; the message is not marked
// seen, so the next run, with room again, stores it.
TEST_F(ReceiveRun, AFailedStoreWriteNamesTheFileAndIsFetchedAgain) {
  // The mail is about 400000 bytes, twice the 200000-byte file limit set below, so storing it must
  // fail.
  const std::string big = PlainMail("big", std::string(400000, 'x'));
  // The listed size is the mail's exact length, so the fault seen is the write, not an oversized
  // message.
  const std::string listing = Listing({"1 " + std::to_string(big.size())});
  ScriptedServer server({LoggedIn({{"STAT", "+OK 1 1\r\n"},
                                   {"LIST", listing},
                                   {"UIDL", Listing({"1 id-big"})},
                                   {"RETR 1", Retrieved(big)},
                                   {"QUIT", "+OK\r\n"}}),
                         LoggedIn({{"STAT", "+OK 1 1\r\n"},
                                   {"LIST", listing},
                                   {"UIDL", Listing({"1 id-big"})},
                                   {"RETR 1", Retrieved(big)},
                                   {"QUIT", "+OK\r\n"}})});
  StartWith(server);
  {
    // The limit lasts only for this block; it is lifted before the second press, which then stores
    // the mail.
    const FileSizeLimit limit(200000);
    PressReceive();
  }
  EXPECT_EQ(Status(), "接受完成；第 1 封邮件未能收取：邮件未能写入 data.edb：读写文件出错。下次收取时再试。");
  EXPECT_TRUE(MailIds().empty());
  // The mail is also not marked seen, which is why the next run fetches it again.
  EXPECT_TRUE(SeenIds().empty());
  PressReceive();
  EXPECT_EQ(Status(), "接受完成");
  EXPECT_EQ(MailIds(), std::vector<std::string>{"id-big"});
}

}  // namespace
}  // namespace vostrel::test
