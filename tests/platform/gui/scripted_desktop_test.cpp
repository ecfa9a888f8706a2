/*
 * Tests ScriptedDesktop and QtDesktop. ScriptedDesktop answers dialogs from queues filled
 * beforehand, uses fixed answers when a queue is empty, and records each call with its arguments
 * so a test can read them back. The QtDesktop test puts a shell script named xdg-open first on
 * PATH, then checks which argument reached the script and what result the desktop reported.
 */
#include "platform/gui/scripted_desktop.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/gui/qt_desktop.h"
#include "tests/support/temp_folder.h"

namespace vostrel::gui {
namespace {

using Kind = ScriptedDesktop::Kind;

TEST(ScriptedDesktopTest, RecordsCallsInOrderAndAnswersFromQueues) {
  ScriptedDesktop desktop;
  // Queued answers are used in order, so the message box returns the queued No rather than its
  // default answer.
  desktop.QueueMessageAnswer(MessageBoxResult::No);
  desktop.QueueFileAnswer("/tmp/a.txt");
  EXPECT_EQ(desktop.ShowMessage("现在设置邮箱信息？", "信息：", MessageButtons::YesNo,
                                MessageIcon::Information),
            MessageBoxResult::No);
  EXPECT_EQ(desktop.SaveFileDialog("save", "mail.txt", "*.txt"), "/tmp/a.txt");
  desktop.SetClipboardText("copied");
  EXPECT_EQ(desktop.ClipboardText(), "copied");

  // Reading the clipboard is not expected to be recorded, so three calls remain: the message, the
  // save dialog and the clipboard set.
  ASSERT_EQ(desktop.Calls().size(), 3u);
  const auto& message = desktop.Calls()[0];
  EXPECT_EQ(message.kind, Kind::Message);
  EXPECT_EQ(message.text, "现在设置邮箱信息？");
  EXPECT_EQ(message.caption, "信息：");
  EXPECT_EQ(message.buttons, MessageButtons::YesNo);
  EXPECT_EQ(message.icon, MessageIcon::Information);
  // The save dialog's default file name is recorded in the caption field of its call.
  EXPECT_EQ(desktop.Calls()[1].caption, "mail.txt");
  EXPECT_EQ(desktop.CallsOf(Kind::SetClipboard).size(), 1u);
}

TEST(ScriptedDesktopTest, WithNothingQueuedAnswersFirstButtonOrCancel) {
  ScriptedDesktop desktop;
  // Each pair maps a button set to the answer expected when nothing is queued, which is the first
  // button of that set.
  const std::pair<MessageButtons, MessageBoxResult> cases[] = {
      {MessageButtons::Ok, MessageBoxResult::Ok},
      {MessageButtons::OkCancel, MessageBoxResult::Ok},
      {MessageButtons::YesNo, MessageBoxResult::Yes},
      {MessageButtons::YesNoCancel, MessageBoxResult::Yes},
      {MessageButtons::RetryCancel, MessageBoxResult::Retry},
      {MessageButtons::AbortRetryIgnore, MessageBoxResult::Abort},
  };
  for (const auto& [buttons, expected] : cases) {
    EXPECT_EQ(desktop.ShowMessage("t", "c", buttons, MessageIcon::None), expected);
  }
  // Unqueued file and folder dialogs report cancel as nullopt. Browser and program launches
  // succeed until a false result is queued.
  EXPECT_EQ(desktop.OpenFileDialog("open", ""), std::nullopt);
  EXPECT_EQ(desktop.FolderDialog("folder"), std::nullopt);
  EXPECT_TRUE(desktop.StartWebBrowser("http://example.invalid/"));
  desktop.QueueLaunchResult(false);
  EXPECT_FALSE(desktop.OpenWithAssociatedProgram("/tmp/x"));
}

// The real desktop against an opener of the test's own, first on PATH: what
// the opener answers at once is what the caller hears.
TEST(QtDesktopTest, OpenerFailureIsReported) {
  test::TempFolder folder;
  const std::string opener = folder.File("xdg-open");
  // getenv returns null when PATH is unset, and the empty fallback keeps the string construction
  // defined.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (folder.path().string() + ":" + old_path).c_str(), 1);
  QtDesktop desktop;
  const struct {
    const char* script;
    bool opened;
  } cases[] = {
      {"printf '%s' \"$1\" > \"$0.arg\"; exit 0", true},
      {"printf '%s' \"$1\" > \"$0.arg\"; exit 3", false},  // no program for it
      {"printf '%s' \"$1\" > \"$0.arg\"; sleep 3", true},  // the program runs on
  };
  for (const auto& c : cases) {
    // Inside the script, "$0" is its own path, so each run leaves its first argument in
    // xdg-open.arg beside the script.
    test::WriteWholeFile(opener, std::string("#!/bin/sh\n") + c.script + "\n");
    chmod(opener.c_str(), 0755);
    // Removing the file first means a file left by the previous case cannot pass the argument
    // check.
    std::filesystem::remove(opener + ".arg");
    // The path has non-ASCII text, blanks and parentheses, and it must reach the opener as one
    // unchanged argument.
    EXPECT_EQ(desktop.OpenWithAssociatedProgram("/tmp/附件 (2).txt"), c.opened) << c.script;
    EXPECT_EQ(test::ReadWholeFile(opener + ".arg"), "/tmp/附件 (2).txt") << c.script;
    EXPECT_EQ(desktop.StartWebBrowser("https://example.invalid/a b"), c.opened) << c.script;
    // The URL's blank reaches the opener as %20, while the file path above keeps its blank.
    EXPECT_EQ(test::ReadWholeFile(opener + ".arg"), "https://example.invalid/a%20b") << c.script;
  }
  setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
}  // namespace vostrel::gui
