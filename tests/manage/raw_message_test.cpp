// The raw-message window: finding the mail, what it shows, and saving the
// source byte for byte as received, or as edited in the encoding it was shown in.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/button.h"
#include "platform/gui/edit_box.h"
#include "platform/gui/label.h"
#include "platform/gui/modal.h"
#include "platform/gui/test_driver.h"
#include "platform/text/encoding.h"
#include "tests/platform/pop3/dovecot_server.h"
#include "tests/receive/mail_fixtures.h"
#include "tests/support/program_harness.h"
#include "tests/support/real_server.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;
namespace fs = std::filesystem;
using Kind = gui::ScriptedDesktop::Kind;

constexpr int kQueuedFolder = 2;

// An 8-bit message in GBK, as a Chinese mailer sends it.
std::string GbkMail() {
  return "From: \"Wang\" <wang@example.cn>\r\n"
         "Subject: " + text::Utf8ToGbk("测试") + "\r\n"
         "Date: Sat, 24 Aug 2013 10:05:00 +0800\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=gbk\r\n"
         "Content-Transfer-Encoding: 8bit\r\n"
         "\r\n" + text::Utf8ToGbk("你好，世界𠀀\r\n第二行") + "\r\n";
}

// What the window showed when it opened, and whether it was still open after the test acted in it.
struct RawWindow {
  std::string title, label, text;
  bool open_after = false;
};

gui::EditBox& SourceBox(gui::Window& window) { return *window.FindControl<gui::EditBox>("编辑框1"); }

RawWindow Seen(gui::Window& window) {
  return {window.Title(), window.FindControl<gui::Label>("标签1")->Caption(), SourceBox(window).Text()};
}

void PressSave(gui::Window& window) { driver::ClickButton(*window.FindControl<gui::Button>("另存为按钮")); }

class RawMessage : public ::testing::Test {
 protected:
  void TearDown() override { gui::ClearModalHook(); }
  core::MainWindow& w() { return harness_.window(); }

  // Runs `act` inside the window that Ctrl+I opens for the list's current row
  // (the list has the focus, so the item is enabled); what the window showed.
  std::optional<RawWindow> WithRawWindow(const std::function<void(gui::Window&)>& act = {}) {
    std::optional<RawWindow> seen;
    gui::SetModalHook([&](gui::Window& window) {
      seen = Seen(window);
      if (act) act(window);
      seen->open_after = window.IsOpen();
    });
    driver::GiveFocus(*w().mail_list);
    driver::PressKey(*w().mail_list, "Ctrl+I");
    gui::ClearModalHook();
    return seen;
  }
  std::string SaveUnder(gui::Window& window, const std::string& name) {
    const std::string path = harness_.Path(name);
    harness_.desktop().QueueFileAnswer(path);
    PressSave(window);
    return path;
  }

  ProgramHarness harness_;
};

class RawMessageOfStoredMails : public RawMessage {
 protected:
  void SetUp() override {
    harness_.AddMails({
        {.id = "gbk", .subject = "测试", .text = "t", .raw = GbkMail()},
        {.id = "utf8", .subject = "utf", .text = "t", .raw = PlainMail("hello", "你好，世界")},
        {.id = "junk", .subject = "坏字节", .text = "t", .raw = std::string("A\xFF\x80\x00Z\r\n", 7)},
        {.id = "存稿-1", .subject = "草稿", .text = "t", .status = kQueuedFolder},
    });
    harness_.Start();
  }
};

// The label names the subject; the source is shown decoded, never garbled,
// and saved, unedited, exactly as stored, under a name given ".txt".
TEST_F(RawMessageOfStoredMails, ShownDecodedAndSavedByteForByte) {
  struct Case {
    int row;
    std::string label, shown_part, raw;
  } cases[] = {
      {0, "测试  的原始信息为：", "你好，世界𠀀\n第二行", GbkMail()},
      {1, "utf  的原始信息为：", "你好，世界", PlainMail("hello", "你好，世界")},
      {2, "坏字节  的原始信息为：", "A", std::string("A\xFF\x80\x00Z\r\n", 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    driver::ClickRow(*w().mail_list, c.row);
    const std::string name = "raw" + std::to_string(c.row);  // no extension
    std::string path;
    const auto seen = WithRawWindow([&](gui::Window& window) { path = SaveUnder(window, name); });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->title, "原始信息");
    EXPECT_EQ(seen->label, c.label);
    EXPECT_NE(seen->text.find(c.shown_part), std::string::npos);
    EXPECT_EQ(seen->text.find('?'), std::string::npos);
    EXPECT_TRUE(seen->open_after) << "the window stays open after saving";
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(ReadWholeFile(path + ".txt"), c.raw);
  }
  const auto messages = harness_.desktop().CallsOf(Kind::Message);
  ASSERT_EQ(messages.size(), 3u);
  for (const auto& m : messages) {
    EXPECT_EQ(m.text, "保存原始信息成功！");
    EXPECT_EQ(m.caption, "信息：");
    EXPECT_EQ(m.icon, gui::MessageIcon::Information);
    EXPECT_EQ(m.buttons, gui::MessageButtons::Ok);
  }
  for (const auto& call : harness_.desktop().CallsOf(Kind::SaveFile)) EXPECT_EQ(call.filter, "文本文件(*.txt)");
}

// An edited text goes back in the encoding it was shown in (the GBK one
// holds a character only GB18030 has), with the source's CR LF line breaks.
TEST_F(RawMessageOfStoredMails, EditedTextIsWrittenInTheEncodingItWasShownIn) {
  struct Case {
    int row;
    std::string source;
  } cases[] = {{0, GbkMail()}, {1, PlainMail("hello", "你好，世界")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    driver::ClickRow(*w().mail_list, c.row);
    std::string path;
    WithRawWindow([&](gui::Window& window) {
      for (const char* key : {"Ctrl+End", "Return", "X"}) driver::PressKey(SourceBox(window), key);
      path = SaveUnder(window, "edited.txt");
    });
    EXPECT_EQ(ReadWholeFile(path), c.source + "\r\nx");
  }
}

// Cancelling and a write that fails both say so; the window stays open.
TEST_F(RawMessageOfStoredMails, CancelAndFailedWriteReportFailure) {
  driver::ClickRow(*w().mail_list, 0);
  const std::string folder = harness_.Path("是目录.txt");
  fs::create_directory(folder);
  const auto seen = WithRawWindow([&](gui::Window& window) {
    harness_.desktop().QueueFileAnswer(std::nullopt);
    PressSave(window);
    SaveUnder(window, "是目录.txt");
  });
  ASSERT_TRUE(seen);
  EXPECT_TRUE(seen->open_after);
  EXPECT_EQ(harness_.MessagesShown(), (std::vector<std::string>{"保存原始信息失败！", "保存原始信息失败！"}));
  EXPECT_TRUE(fs::is_directory(folder));
}

// A saved mail has no source: its subject and an empty box. The pop-up menu
// opens the window too, and the close button closes it.
TEST_F(RawMessageOfStoredMails, SavedMailFromThePopupMenuShowsAnEmptySource) {
  w().folder_tree->Select(kQueuedFolder);
  driver::RightClickRow(*w().mail_list, 0);
  ASSERT_TRUE(w().raw_message_item->IsEnabled());
  std::optional<RawWindow> seen;
  gui::SetModalHook([&](gui::Window& window) {
    seen = Seen(window);
    driver::ClickButton(*window.FindControl<gui::Button>("关闭按钮"));
    driver::RunEventsFor(50);
    seen->open_after = window.IsOpen();
  });
  driver::ClickMenuItem(*w().raw_message_item);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->label, "草稿  的原始信息为：");
  EXPECT_EQ(seen->text, "");
  EXPECT_FALSE(seen->open_after) << "closed by its button";
}

// After a keyboard move to a mail stored before the one clicked, the window
// still shows the row's own mail; without a row nothing opens.
TEST_F(RawMessageOfStoredMails, FindsTheRowsMailWhereverTheStoreStands) {
  driver::ClickRow(*w().mail_list, 2);
  driver::PressKey(*w().mail_list, "Up");
  driver::PressKey(*w().mail_list, "Up");
  ASSERT_EQ(w().mail_list->CurrentRow(), 0);
  const auto seen = WithRawWindow();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->label, "测试  的原始信息为：");

  driver::ClickBelowRows(*w().mail_list);
  ASSERT_EQ(w().mail_list->CurrentRow(), -1);
  bool opened = false;
  gui::SetModalHook([&](gui::Window&) { opened = true; });
  harness_.program().commands.show_raw_message();
  EXPECT_FALSE(opened);
}

// End to end: the sources a real server sends, 8-bit GBK and UTF-8, are
// saved byte-identical to what it holds.
class RawMessageFromDovecot : public RawMessage {
 protected:
  void SetUp() override {
    VOSTREL_REQUIRE_INSTALLED(DovecotServer::IsInstalled(), "dovecot");
    ASSERT_TRUE(server_.Start());
  }
  DovecotServer server_;
};

TEST_F(RawMessageFromDovecot, ReceivedSourcesAreSavedByteIdentical) {
  const std::vector<std::string> messages = {GbkMail(), PlainMail("hello", "你好，世界")};
  for (const auto& raw : messages) ASSERT_TRUE(server_.AddMessage(raw));
  harness_.WriteAccount(server_.address(), server_.user(), server_.password());
  harness_.Start();
  driver::ClickToolButton(*w().tool_bar, 0);
  ASSERT_EQ(w().mail_list->RowCount(), 2);
  harness_.desktop().ClearCalls();
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    driver::ClickRow(*w().mail_list, row);
    std::string path;
    const auto seen = WithRawWindow([&](gui::Window& window) { path = SaveUnder(window, "收到.txt"); });
    ASSERT_TRUE(seen);
    EXPECT_NE(seen->text.find("你好，世界"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(path), messages[static_cast<size_t>(row)]);
  }
  EXPECT_EQ(harness_.MessagesShown(), (std::vector<std::string>{"保存原始信息成功！", "保存原始信息成功！"}));
}

}  // namespace
}  // namespace vostrel::test
