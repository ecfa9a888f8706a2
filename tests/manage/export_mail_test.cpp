// Saving a mail as a text file: the header block byte for byte, the text
// taken from the record, the dialog, the routes that run the export, and
// writes that fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gui/test_driver.h"
#include "platform/text/encoding.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/program_harness.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;
namespace fs = std::filesystem;
using Kind = gui::ScriptedDesktop::Kind;

constexpr int kQueuedFolder = 2;
const std::string kRule(64, '=');

DateTime At(int hour, int minute, int second) { return ToDateTime({2021, 5, 3, hour, minute, second}); }

class ExportMail : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_.AddMails({
        {.id = "named", .sender_name = "张三", .subject = "会议通知", .date = At(14, 5, 0), .text = "正文\r\n第二行",
         .sender_address = "zs@example.cn"},
        {.id = "midnight", .subject = "零点", .date = At(0, 0, 0), .text = "x", .sender_address = "a@b.cn"},
        {.id = "nine", .sender_name = "Li", .subject = "九点", .date = At(9, 0, 0), .text = "y",
         .sender_address = "li@b.cn"},
        {.id = "html", .sender_name = "网", .subject = "网页", .date = At(9, 30, 15), .text = "",
         .html = "<p>网页正文</p>", .sender_address = "w@b.cn"},
        {.id = "wide", .sender_name = "宽", .subject = "𠀀字", .date = At(14, 5, 0), .text = "含𠀀",
         .sender_address = "k@b.cn"},
        {.id = "存稿-1", .sender_name = "小明", .subject = "草稿", .text = "待发正文", .status = kQueuedFolder,
         .sender_address = "xm@example.cn"},
    });
    harness_.Start();
    w().status_bar->on_text_set = [this](int pane, const std::string& text) {
      if (pane == 0) status_texts_.push_back(text);
    };
  }
  core::MainWindow& w() { return harness_.window(); }

  // Chooses `path` in the save dialog and presses Ctrl+S in the mail list.
  void ExportTo(const std::string& path) {
    harness_.desktop().QueueFileAnswer(path);
    driver::PressKey(*w().mail_list, "Ctrl+S");
  }
  std::string ExportRow(int row) {
    driver::ClickRow(*w().mail_list, row);
    const std::string path = harness_.Path("mail.txt");
    ExportTo(path);
    return ReadWholeFile(path);
  }
  std::vector<std::string> SaveDialogNames() {
    std::vector<std::string> names;
    for (const auto& call : harness_.desktop().CallsOf(Kind::SaveFile)) names.push_back(call.caption);
    return names;
  }

  ProgramHarness harness_;
  std::vector<std::string> status_texts_;
};

std::string Expected(const std::string& from, const std::string& subject, const std::string& date,
                     const std::string& text) {
  return text::Utf8ToGbk(kRule + "\r\n   From: " + from + "\r\n     To: xm@example.cn\r\nSubject: " + subject +
                         "\r\n   Date: " + date + "\r\n" + kRule + "\r\n\r\n" + text);
}

TEST_F(ExportMail, HeaderBlockAndTextByteForByte) {
  struct Case {
    int row;
    std::string expected;
  } cases[] = {
      {0, Expected("张三（zs@example.cn）", "会议通知", "2021年5月3日14时5分", "正文\r\n第二行")},
      {1, Expected("（a@b.cn）", "零点", "2021年5月3日", "x")},  // empty name, midnight
      {2, Expected("Li（li@b.cn）", "九点", "2021年5月3日9时", "y")},
      {3, Expected("网（w@b.cn）", "网页", "2021年5月3日9时30分15秒", "")},  // HTML only: no text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(ExportRow(c.row), c.expected);
  }
  // The full-width brackets and the empty name, as bytes.
  const std::string start = kRule + "\r\n   From: \xA3\xA8" "a@b.cn\xA3\xA9\r\n";
  EXPECT_EQ(ExportRow(1).substr(0, start.size()), start);
  EXPECT_TRUE(status_texts_.empty());
  EXPECT_TRUE(harness_.MessagesShown().empty());
}

// A saved mail carries the zero date-time.
TEST_F(ExportMail, SavedMailShowsTheZeroDate) {
  w().folder_tree->Select(kQueuedFolder);
  ASSERT_EQ(w().mail_list->RowCount(), 1);
  EXPECT_EQ(ExportRow(0), Expected("小明（xm@example.cn）", "草稿", "1899年12月30日", "待发正文"));
}

// A character GBK lacks is written in GB18030, not as a question mark.
TEST_F(ExportMail, CharactersOutsideGbkAreWrittenAsGb18030) {
  const std::string file = ExportRow(4);
  const std::string wide = "\x95\x32\x82\x36";  // U+20000 in GB18030
  EXPECT_NE(file.find("Subject: " + wide + "\xD7\xD6\r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\n\r\n\xBA\xAC" + wide), std::string::npos);
  EXPECT_EQ(file.find('?'), std::string::npos);
  EXPECT_EQ(text::GbkToUtf8(file).substr(text::GbkToUtf8(file).size() - 7), "含𠀀");
}

// The text box still shows the clicked mail after a keyboard move; the export
// takes the row's own record, from the first record on.
TEST_F(ExportMail, KeyboardMoveExportsTheRowsRecordNotTheTextShown) {
  driver::ClickRow(*w().mail_list, 4);
  driver::PressKey(*w().mail_list, "Up");
  ASSERT_EQ(w().mail_list->CurrentRow(), 3);
  const std::string path = harness_.Path("moved.txt");
  ExportTo(path);
  EXPECT_EQ(ReadWholeFile(path), Expected("网（w@b.cn）", "网页", "2021年5月3日9时30分15秒", ""));
}

// The same file twice holds one copy; a name without extension gets ".txt";
// the dialog offers the file chosen last, with the designed filter.
TEST_F(ExportMail, SameFileTwiceAndTheDefaultExtension) {
  driver::ClickRow(*w().mail_list, 0);
  const std::string bare = harness_.Path("导出");
  ExportTo(bare);
  ExportTo(bare + ".txt");
  EXPECT_FALSE(fs::exists(bare));
  EXPECT_EQ(ReadWholeFile(bare + ".txt"),
            Expected("张三（zs@example.cn）", "会议通知", "2021年5月3日14时5分", "正文\r\n第二行"));
  EXPECT_EQ(SaveDialogNames(), (std::vector<std::string>{"", bare + ".txt"}));
  for (const auto& call : harness_.desktop().CallsOf(Kind::SaveFile)) EXPECT_EQ(call.filter, "文本文件（*.txt）");

  harness_.desktop().QueueFileAnswer(std::nullopt);  // cancelled: nothing written, nothing said
  fs::remove(bare + ".txt");
  driver::PressKey(*w().mail_list, "Ctrl+S");
  EXPECT_FALSE(fs::exists(bare + ".txt"));
  EXPECT_TRUE(harness_.MessagesShown().empty());
}

// Without a row the status bar asks for one; the tray's pop-up menu runs the
// same command, and no dialog comes up.
TEST_F(ExportMail, NoRowSelectedAsksForAMailFromTheTrayMenuToo) {
  ASSERT_EQ(w().mail_list->CurrentRow(), -1);
  driver::PressKey(*w().mail_list, "Ctrl+S");
  EXPECT_EQ(status_texts_, (std::vector<std::string>{"请选择要保存的邮件！"}));
  driver::ActivateTray(w().window->Tray(), gui::TrayEvent::RightButtonUp);
  ASSERT_TRUE(w().file_menu->IsPoppedUp());
  driver::ClickMenuItem(*w().save_as_item);
  EXPECT_EQ(status_texts_.size(), 2u);
  EXPECT_TRUE(harness_.desktop().CallsOf(Kind::SaveFile).empty());
}

// A write that fails is reported with the file's name (the tests run as root,
// so a read-only folder would not stop them), and the old file is kept.
TEST_F(ExportMail, AFailedWriteIsReportedByName) {
  driver::ClickRow(*w().mail_list, 0);
  const std::string folder = harness_.Path("是目录.txt");
  fs::create_directory(folder);
  ExportTo(folder);
  const std::string full = harness_.Path("满.txt");
  WriteWholeFile(full, "old");
  {
    const FileSizeLimit limit(16);
    ExportTo(full);
  }
  EXPECT_EQ(harness_.MessagesShown(),
            (std::vector<std::string>{"无法写入文件：" + folder, "无法写入文件：" + full}));
  for (const auto& call : harness_.desktop().CallsOf(Kind::Message)) {
    EXPECT_EQ(call.caption, "信息：");
    EXPECT_EQ(call.icon, gui::MessageIcon::Warning);
  }
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(ReadWholeFile(full), "old");
}

}  // namespace
}  // namespace vostrel::test
