// The running program against everything else that touches its folder: it
// peeks at its own files through stray descriptors, the store tool is run at
// it, and it is killed with SIGKILL. Every write that returned true is there
// afterwards, and the tool neither changed nor removed a file meanwhile.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"

namespace {

using ToolRun = vostrel::test::CommandOutput;

ToolRun Tool(const std::string& arguments) {
  return vostrel::test::RunCommandLine(std::string(STORE_TOOL) + " " + arguments);
}

// The program in a child process, driven line by line.
class RunningProgram {
 public:
  explicit RunningProgram(const std::string& folder) {
    int orders[2], answers[2];
    if (pipe(orders) != 0 || pipe(answers) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(orders[0], 0);
      dup2(answers[1], 1);
      close(orders[1]);
      close(answers[0]);
      execl(STORE_HOLDER, STORE_HOLDER, folder.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(orders[0]);
    close(answers[1]);
    orders_ = fdopen(orders[1], "w");
    answers_ = fdopen(answers[0], "r");
  }
  ~RunningProgram() {
    Kill();
    if (orders_) fclose(orders_);
    if (answers_) fclose(answers_);
  }

  std::string Ask(const std::string& order) {
    fprintf(orders_, "%s\n", order.c_str());
    fflush(orders_);
    return Answer();
  }
  std::string Answer() {
    char line[256];
    if (!fgets(line, sizeof line, answers_)) return "(closed)";
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* orders_ = nullptr;
  FILE* answers_ = nullptr;
};

using Files = std::map<std::string, std::string>;

Files FilesOf(const std::filesystem::path& folder) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = vostrel::test::ReadWholeFile(entry.path());
  return files;
}

// The names of the files added, removed or changed between two looks.
std::string Changes(const Files& before, const Files& after) {
  std::string changed;
  for (const auto& [name, bytes] : before)
    if (!after.count(name) || after.at(name) != bytes) changed += name + " ";
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) changed += name + "(new) ";
  return changed;
}

// The stores the program keeps open while it runs.
constexpr const char* kHeldStores[] = {"data.edb", "xuhao.edb", "fujian.edb", "id.edb"};

TEST(ProgramHold, StrayDescriptorsAndTheToolLoseNoWriteOfTheRunningProgram) {
  vostrel::test::TempFolder folder;
  const std::string dir = folder.path().string();
  ASSERT_EQ(Tool("create " + dir).status, 0);
  ASSERT_EQ(Tool("account " + dir + " --pop3 127.0.0.1:1 --smtp 127.0.0.1:1 --user u --password p --address u@x")
                .status,
            0);
  RunningProgram program(dir);
  ASSERT_EQ(program.Answer(), "ready");
  int written = 0;
  const auto write_some = [&](int count) {
    for (int end = written + count; written < end; ++written)
      ASSERT_EQ(program.Ask("write " + std::to_string(written)), "wrote " + std::to_string(written));
  };
  write_some(10);
  ASSERT_EQ(program.Ask("peek"), "peeked");

  const auto files = FilesOf(folder.path());
  for (const char* store : kHeldStores) {
    const ToolRun dump = Tool("dump " + folder.File(store));
    EXPECT_NE(dump.status, 0) << store;
    EXPECT_NE(dump.out.find("in use by a running Vostrel"), std::string::npos) << dump.out;
  }
  const ToolRun create = Tool("create " + dir + " --force");
  EXPECT_NE(create.status, 0);
  EXPECT_NE(create.out.find("in use by a running Vostrel"), std::string::npos) << create.out;
  const ToolRun account = Tool("account " + dir + " --pop3 a --smtp b --user c --password d --address e");
  EXPECT_NE(account.status, 0);
  EXPECT_NE(account.out.find("in use by a running Vostrel"), std::string::npos) << account.out;
  const ToolRun receive = Tool("receive " + dir);
  EXPECT_NE(receive.status, 0);
  EXPECT_NE(receive.out.find("in use by a running Vostrel"), std::string::npos) << receive.out;
  // The folder store, open only while the tree loads, reads as usual.
  EXPECT_EQ(Tool("dump " + folder.File("box.edb")).status, 0);
  EXPECT_EQ(Changes(files, FilesOf(folder.path())), "");

  write_some(10);
  ASSERT_EQ(program.Ask("peek"), "peeked");
  EXPECT_NE(Tool("dump " + folder.File("xuhao.edb")).status, 0);
  write_some(10);
  program.Kill();

  for (const char* store : {"xuhao.edb", "data.edb"}) {
    const ToolRun dump = Tool("dump " + folder.File(store) + " --json");
    ASSERT_EQ(dump.status, 0) << dump.out;
    for (int i = 0; i < written; ++i)
      EXPECT_NE(dump.out.find("\"id" + std::to_string(i) + "\""), std::string::npos) << store << " id" << i;
  }
  const ToolRun account_after = Tool("dump " + folder.File("id.edb"));
  EXPECT_NE(account_after.out.find("127.0.0.1:1"), std::string::npos);
}

}  // namespace
