// Receive runs against a real Dovecot POP3 server, and runs killed midway.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "core/store_schemas.h"
#include "platform/gui/test_driver.h"
#include "platform/store/record_file.h"
#include "tests/support/program_harness.h"
#include "tests/platform/pop3/dovecot_server.h"
#include "tests/receive/mail_fixtures.h"
#include "tests/support/real_server.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;

// Each test gets a fresh Dovecot server and program folder; tests either press receive in the
// program or run the store tool in a child process, then read the stores back through the
// program's own store layer.
class ReceiveFromDovecot : public ::testing::Test {
 protected:
  void SetUp() override {
    VOSTREL_REQUIRE_INSTALLED(DovecotServer::IsInstalled(), "dovecot");
    ASSERT_TRUE(server_.Start());
  }
  // The account is written before the harness starts, so the program starts with this server
  // configured.
  void StartProgram() {
    harness_.WriteAccount(server_.address(), server_.user(), server_.password());
    harness_.Start();
  }
  void PressReceive() { driver::ClickToolButton(*harness_.window().tool_bar, 0); }

  // Each mail record's fields of interest, in store order.
  struct Stored {
    std::string id, subject, sender, name, reply, text, html, raw;
    double attachments, size, status;
  };
  // Walks the mail store from its first record with SkipRecord until CurrentRecord reaches
  // RecordCount, so results come in store order, which the tests index against the order the
  // fixtures were added.
  std::vector<Stored> Mails() {
    auto& s = harness_.program().stores;
    s.SelectStore(core::kMailAlias);
    std::vector<Stored> mails;
    for (s.GoToFirstRecord(); s.CurrentRecord() < s.RecordCount(); s.SkipRecord())
      mails.push_back({s.ReadText(core::kMailId), s.ReadText(core::kSubject), s.ReadText(core::kSenderAddress),
                       s.ReadText(core::kSenderName), s.ReadText(core::kReplyAddress), s.ReadText(core::kPlainText),
                       s.ReadText(core::kHtmlText), s.ReadText(core::kRawSource),
                       s.ReadNumber(core::kAttachmentCount), s.ReadNumber(core::kMailSize),
                       s.ReadNumber(core::kMailStatusField)});
    return mails;
  }
  struct StoredAttachment {
    std::string mail_id, name, type, data;
    bool is_inline;
  };
  // The same walk over the attachment store; the inline flag is stored as a number and any nonzero
  // value counts as inline.
  std::vector<StoredAttachment> Attachments() {
    auto& s = harness_.program().stores;
    s.SelectStore(core::kAttachmentAlias);
    std::vector<StoredAttachment> all;
    for (s.GoToFirstRecord(); s.CurrentRecord() < s.RecordCount(); s.SkipRecord())
      all.push_back({s.ReadText(core::kAttachmentMailId), s.ReadText(core::kAttachmentFileName),
                     s.ReadText(core::kAttachmentType), s.ReadBytes(core::kAttachmentData),
                     s.ReadNumber(core::kAttachmentInline) != 0});
    return all;
  }

  // Every one of `messages` generated mails exactly once, with a seen record
  // and its attachments; the stores open as the program starts.
  void ExpectEveryMessageStoredOnce(int messages) {
    // Starting the harness here opens the stores written by the store tool's child processes,
    // which also checks that they open after kills.
    harness_.Start();
    std::map<std::string, int> mail_ids, seen_ids, attachment_ids;
    for (const auto& m : Mails()) {
      ++mail_ids[m.id];
      // Generated subjects are the prefix followed by the mail's index; skipping the prefix's
      // bytes gives the index, and every third index (0, 3, 6, …) was generated with two
      // attachments.
      const int index = std::stoi(m.subject.substr(std::string("邮件").size()));
      EXPECT_EQ(m.attachments, index % 3 == 0 ? 2 : 0) << m.subject;
    }
    for (const auto& a : Attachments()) ++attachment_ids[a.mail_id];
    auto& stores = harness_.program().stores;
    stores.SelectStore(core::kSeenAlias);
    for (stores.GoToFirstRecord(); stores.CurrentRecord() < stores.RecordCount(); stores.SkipRecord())
      ++seen_ids[stores.ReadText(core::kMailId)];
    // Keying by id collapses repeats, so these sizes show none was lost and the per-id counts of 1
    // below show none was repeated.
    EXPECT_EQ(mail_ids.size(), static_cast<size_t>(messages));
    EXPECT_EQ(seen_ids.size(), static_cast<size_t>(messages));
    for (const auto& [id, count] : mail_ids) {
      EXPECT_EQ(count, 1) << id;
      EXPECT_EQ(seen_ids[id], 1) << id;
    }
    int with_attachments = 0;
    for (const auto& [id, count] : attachment_ids) {
      EXPECT_EQ(count, 2) << id;
      // Every attachment must belong to a mail that was stored, not to one left behind by a killed
      // run.
      EXPECT_EQ(mail_ids.count(id), 1u) << id;
      ++with_attachments;
    }
    // Indices 0 to messages-1 with every third carrying attachments give (messages+2)/3 such
    // mails: for 600, indices 0, 3, …, 597 make 200, and (600+2)/3 is 200.
    EXPECT_EQ(with_attachments, (messages + 2) / 3);
  }

  // Runs the store tool's headless receive on the program folder; its exit status.
  int RunStoreTool(std::optional<std::chrono::microseconds> kill_after = std::nullopt) {
    const std::string folder = harness_.folder().path().string();
    const pid_t child = fork();
    if (child == 0) {
      // The child's stdout and stderr go to /dev/null so the tool's output does not mix with the
      // test's; _exit(127) runs only if execl fails.
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(STORE_TOOL, STORE_TOOL, "receive", folder.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    // The child stays unreaped until waitpid, so the SIGKILL cannot hit a reused pid; if the run
    // already finished, the kill has no effect and the status shows a normal exit.
    if (kill_after) {
      std::this_thread::sleep_for(*kill_after);
      kill(child, SIGKILL);
    }
    // The raw wait status is returned; callers decode it with WIFEXITED or WIFSIGNALED, and a
    // plain comparison with 0 means a normal exit with status 0.
    waitpid(child, &status, 0);
    return status;
  }

  void AddGeneratedMessages(int messages) {
    // Bodies of 20000 bytes, with two attachments on every third mail, the pattern
    // ExpectEveryMessageStoredOnce checks.
    for (int i = 0; i < messages; ++i) ASSERT_TRUE(server_.AddMessage(GeneratedMail(i, i % 3 == 0, 20000)));
  }

  DovecotServer server_;
  ProgramHarness harness_;
};

TEST_F(ReceiveFromDovecot, FirstRunStoresEveryMessageOnceAndSecondRunNothing) {
  const std::vector<std::string> fixtures = {PlainMail("hello", "你好，世界"), MailWithTwoAttachments(),
                                             HtmlMailWithInlineImage()};
  for (const auto& raw : fixtures) ASSERT_TRUE(server_.AddMessage(raw));
  StartProgram();
  PressReceive();
  ASSERT_EQ(harness_.window().status_bar->Text(0), "接受完成");

  const auto mails = Mails();
  ASSERT_EQ(mails.size(), 3u);
  for (size_t i = 0; i < mails.size(); ++i) {
    EXPECT_FALSE(mails[i].id.empty());
    EXPECT_EQ(mails[i].raw, fixtures[i]);
    // The stored size equals the fixture's byte count, which is what the server lists for it.
    EXPECT_EQ(mails[i].size, static_cast<double>(fixtures[i].size()));  // as the server lists it
    EXPECT_EQ(mails[i].status, 1);
  }
  EXPECT_EQ(mails[0].subject, "hello");
  EXPECT_EQ(mails[0].name, "Zhang San");
  EXPECT_EQ(mails[0].text, "你好，世界\r\n");
  EXPECT_EQ(mails[1].subject, "报告");
  EXPECT_EQ(mails[1].name, "李四");
  EXPECT_EQ(mails[1].sender, "li@example.cn");
  EXPECT_EQ(mails[1].reply, "reply@example.cn");
  EXPECT_EQ(mails[1].attachments, 2);
  EXPECT_EQ(mails[2].text, "");
  EXPECT_NE(mails[2].html.find("<img src=\"pic.png\">"), std::string::npos) << mails[2].html;

  const auto attachments = Attachments();
  ASSERT_EQ(attachments.size(), 3u);
  EXPECT_EQ(attachments[0].mail_id, mails[1].id);
  EXPECT_EQ(attachments[0].name, "notes.txt");
  EXPECT_EQ(attachments[0].data, "hello world");
  EXPECT_EQ(attachments[1].name, "data.bin");
  // The explicit length keeps the zero byte, which the C-string constructor would stop at.
  EXPECT_EQ(attachments[1].data, std::string("\x00\x01\x02\x03\x04\x05\xff", 7));
  EXPECT_EQ(attachments[2].mail_id, mails[2].id);
  EXPECT_EQ(attachments[2].name, "pic.png");
  EXPECT_EQ(attachments[2].type, "image/png");
  EXPECT_TRUE(attachments[2].is_inline);

  EXPECT_EQ(harness_.MailListColumn(2), (std::vector<std::string>{"hello", "报告", "picture"}));
  EXPECT_EQ(harness_.MailListColumn(5), (std::vector<std::string>{"", "√", "√"}));
  EXPECT_EQ(harness_.MailListColumn(3)[2], "2021年3月5日9时30分15秒");

  // The server still holds all three messages, yet the second run adds no mail, attachment or list
  // row.
  PressReceive();
  EXPECT_EQ(Mails().size(), 3u);
  EXPECT_EQ(Attachments().size(), 3u);
  EXPECT_EQ(harness_.window().mail_list->RowCount(), 3);
}

TEST_F(ReceiveFromDovecot, PurgedMailIsNotFetchedAgainAndOnlyNewMailIsStored) {
  ASSERT_TRUE(server_.AddMessage(PlainMail("first", "1")));
  ASSERT_TRUE(server_.AddMessage(PlainMail("second", "2")));
  StartProgram();
  PressReceive();
  ASSERT_EQ(Mails().size(), 2u);

  auto& stores = harness_.program().stores;
  stores.SelectStore(core::kMailAlias);
  // Deleting and then purging removes the record itself; the next run must still skip that
  // message, so the mail store alone does not decide what was already fetched.
  ASSERT_TRUE(stores.DeleteMatching([&] { return stores.ReadText(core::kSubject) == "first"; }));
  ASSERT_TRUE(stores.PurgeDeleted());
  ASSERT_TRUE(server_.AddMessage(PlainMail("third", "3")));
  PressReceive();
  const auto mails = Mails();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].subject, "second");
  EXPECT_EQ(mails[1].subject, "third");
}

// The headless receive run in a child process, killed at moments chosen at
// random (the seed is printed on failure; VOSTREL_KILL_SEED repeats one):
// afterwards one more run leaves every message stored exactly once with all
// its attachments, and every store opens.
TEST_F(ReceiveFromDovecot, RunsKilledAtRandomMomentsLeaveEveryMessageStoredOnce) {
  constexpr int kMessages = 600;
  constexpr int kKills = 24;
  AddGeneratedMessages(kMessages);
  harness_.WriteAccount(server_.address(), server_.user(), server_.password());
  const char* given_seed = std::getenv("VOSTREL_KILL_SEED");
  // A given seed repeats a sequence of delays; the trace prints the seed used with any failure.
  const unsigned seed = given_seed ? static_cast<unsigned>(std::stoul(given_seed)) : std::random_device{}();
  SCOPED_TRACE("VOSTREL_KILL_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  int cut_short = 0;
  for (int k = 0; k < kKills; ++k) {
    // Mostly early in a run, where connecting, batches and commits lie.
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 250000)(random));
    const int status = RunStoreTool(delay);
    // Only SIGKILL deaths count as cut short; a run that finished before its delay exits normally.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++cut_short;
  }
  // At least half of the runs must have been killed, or the test would mostly exercise complete
  // runs.
  EXPECT_GE(cut_short, kKills / 2);
  // One uninterrupted run must finish with exit status 0 before the stores are checked.
  const int status = RunStoreTool();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  ExpectEveryMessageStoredOnce(kMessages);
}

// Another command's write while the run lets events through between its
// batches is on disk at once: a mail deleted then survives a kill -9 that
// follows, and the next run neither loses nor repeats a message.
TEST_F(ReceiveFromDovecot, AMailDeletedWhileTheRunYieldsStaysDeletedAfterAKill) {
  constexpr int kMessages = 600;
  AddGeneratedMessages(kMessages);
  harness_.WriteAccount(server_.address(), server_.user(), server_.password());
  const std::string folder = harness_.folder().path().string();
  // The pipe carries the child's stdout, where it prints "deleted <id>" once the deletion has
  // landed.
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execl(RECEIVE_CHILD, RECEIVE_CHILD, folder.c_str(), "--delete-at-yield", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes its write end so that read returns 0 once the child is gone, instead of
  // blocking forever.
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  // The child is killed right after its line, while the receive run is still in progress.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(out[0]);
  // rfind with position 0 tests for the prefix; substr(8) drops the eight characters of "deleted
  // ".
  ASSERT_EQ(line.rfind("deleted ", 0), 0u) << line;
  const std::string deleted_id = line.substr(8);

  ASSERT_EQ(RunStoreTool(), 0);
  ExpectEveryMessageStoredOnce(kMessages);
  auto& stores = harness_.program().stores;
  stores.SelectStore(core::kMailAlias);
  stores.GoToFirstRecord();
  // After the kill and the next full run, the mail deleted mid-run is still present and still has
  // the deleted-folder status.
  ASSERT_TRUE(stores.FindText(core::kMailId, deleted_id));
  EXPECT_EQ(stores.ReadNumber(core::kMailStatusField), core::kDeletedFolderStatus);
}

}  // namespace
}  // namespace vostrel::test
