// The store tool as a user runs it: create, refuse to overwrite, account, dump.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/support/command_output.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

namespace {

using ToolRun = vostrel::test::CommandOutput;

// Runs the binary named by the STORE_TOOL macro through a shell command line, so the shell splits
// and unquotes the arguments; the result carries the exit status and the captured output.
ToolRun Tool(const std::string& arguments) {
  return vostrel::test::RunCommandLine(std::string(STORE_TOOL) + " " + arguments);
}

TEST(StoreTool, CreatesStoresAndRefusesToOverwriteUnlessForced) {
  vostrel::test::TempFolder folder;
  const std::string dir = folder.path().string();
  // Create must write all five store files into an existing folder before the checks below can
  // hold.
  ASSERT_EQ(Tool("create " + dir).status, 0);
  for (const char* name : {"data.edb", "xuhao.edb", "fujian.edb", "id.edb", "box.edb"})
    EXPECT_TRUE(std::filesystem::exists(folder.path() / name)) << name;
  struct stat account {};
  ASSERT_EQ(stat(folder.File("id.edb").c_str(), &account), 0);
  // Only the permission bits are compared: id.edb must be readable and writable by its owner
  // alone.
  EXPECT_EQ(account.st_mode & 0777, 0600);

  const ToolRun again = Tool("create " + dir);
  EXPECT_NE(again.status, 0);
  // A second create without --force must fail, and its message must name the flag that would allow
  // it.
  EXPECT_NE(again.out.find("--force"), std::string::npos);
  EXPECT_EQ(Tool("create " + dir + " --force").status, 0);

  const ToolRun folders = Tool("dump " + folder.File("box.edb"));
  EXPECT_NE(folders.out.find("文件夹名称 (text)"), std::string::npos);
  // The folder store holds one record for each folder name that create writes, hence five.
  EXPECT_NE(folders.out.find("records: 5"), std::string::npos);
  const ToolRun mail = Tool("dump " + folder.File("data.edb"));
  EXPECT_NE(mail.out.find("16 回复邮件地址 (text)"), std::string::npos);
}

TEST(StoreTool, AccountIsWrittenOnceAndReplaced) {
  vostrel::test::TempFolder folder;
  const std::string dir = folder.path().string();
  ASSERT_EQ(Tool("create " + dir).status, 0);
  ASSERT_EQ(Tool("account " + dir + " --pop3 a:1 --smtp b --user u --password p --address u@x").status, 0);
  // The shell turns "q\"" into the password q"; this second call must replace the first record
  // rather than add one, so the JSON dump below shows a single object with the second account's
  // values and the quote escaped.
  ASSERT_EQ(Tool("account " + dir + " --pop3 c:2 --smtp d --user v --password \"q\\\"\" --address v@x").status, 0);
  const ToolRun dump = Tool("dump " + folder.File("id.edb") + " --json");
  EXPECT_EQ(dump.out,
            "{\"接受服务器\":\"c:2\",\"发送服务器\":\"d\",\"用户名\":\"v\",\"密码\":\"q\\\"\",\"地址\":\"v@x\"}\n");
}

TEST(StoreTool, DumpRefusesWhatIsNotAStore) {
  vostrel::test::TempFolder folder;
  // A file of plain text and a file that does not exist must both give dump a nonzero exit status.
  vostrel::test::WriteWholeFile(folder.path() / "x.edb", "not a database at all, just text");
  EXPECT_NE(Tool("dump " + folder.File("x.edb")).status, 0);
  EXPECT_NE(Tool("dump " + folder.File("missing.edb")).status, 0);
}

// The headless receive as a script runs it: what it stored, each failure,
// and an exit status that tells them apart.
TEST(StoreTool, ReceiveSaysWhatItFetchedAndWhyItFailed) {
  using vostrel::test::ScriptedServer;
  using vostrel::test::LoggedIn;
  const std::string mail = "Subject: hi\r\n\r\nbody\r\n";
  // The test expects the first receive to meet the first script (login succeeds, two messages
  // listed, the second RETR fails) and the second receive to meet the second (the password is
  // refused).
  ScriptedServer server({LoggedIn({{"STAT", "+OK 2 40\r\n"},
                                   {"LIST", "+OK\r\n1 20\r\n2 20\r\n.\r\n"},
                                   {"UIDL", "+OK\r\n1 a\r\n2 b\r\n.\r\n"},
                                   {"CAPA", "-ERR\r\n"},
                                   {"RETR 1", "+OK\r\n" + mail + ".\r\n"},
                                   {"RETR 2", "-ERR gone\r\n"},
                                   {"QUIT", "+OK\r\n"}}),
                         vostrel::test::Pop3Greeted({{"USER user", "+OK\r\n"}, {"PASS secret", "-ERR no\r\n"}})});
  vostrel::test::TempFolder folder;
  const std::string dir = folder.path().string();
  // Before create there are no store files to open, so receive must fail.
  EXPECT_NE(Tool("receive " + dir).status, 0);  // no stores yet
  ASSERT_EQ(Tool("create " + dir).status, 0);
  const ToolRun no_account = Tool("receive " + dir);
  EXPECT_NE(no_account.status, 0);
  EXPECT_NE(no_account.out.find("no account"), std::string::npos) << no_account.out;
  ASSERT_EQ(
      Tool("account " + dir + " --pop3 " + server.address() + " --smtp b --user user --password secret --address u@x")
          .status,
      0);

  const ToolRun partly = Tool("receive " + dir);
  // Status 1 even though one message was stored: "fetched" counts stored messages, and any failure
  // makes the run unsuccessful.
  EXPECT_EQ(partly.status, 1);
  EXPECT_EQ(partly.out, "fetched 1\n接受完成；第 2 封邮件未能收取：下载邮件失败。下次收取时再试。\n");
  const ToolRun refused = Tool("receive " + dir);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "fetched 0\n连接收信服务器失败！\n");
  // After both runs only message 1 is in the mail store.
  EXPECT_NE(Tool("dump " + folder.File("data.edb")).out.find("records: 1"), std::string::npos);
}

}  // namespace
