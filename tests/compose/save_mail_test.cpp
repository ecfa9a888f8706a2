// Saving from the compose window: what is stored, under which key, what the
// status bar says, and that a failed save stores nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/date_text.h"
#include "platform/gui/label.h"
#include "platform/gui/list_view.h"
#include "platform/gui/modal.h"
#include "platform/gui/test_driver.h"
#include "platform/os/local_time.h"
#include "tests/compose/compose_test_support.h"
#include "tests/support/file_size_limit.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;
namespace fs = std::filesystem;

constexpr int kComposeButton = 2;
constexpr int kQueuedFolder = 2;

// A key of our own never equals a POP3 identifier, which is printable ASCII.
bool IsLocalKey(const std::string& key) {
  return !key.empty() && static_cast<unsigned char>(key[0]) >= 0x80;
}

class SaveMail : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_.AddMails({{.id = "r1", .subject = "收到的"}});
    harness_.Start();
    harness_.window().folder_tree->Select(kQueuedFolder);
    harness_.window().status_bar->on_text_set = [this](int pane, const std::string& text) {
      if (pane == 0) status_texts_.push_back(text);
    };
  }
  void TearDown() override { gui::ClearModalHook(); }

  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = harness_.Path(name);
    fs::create_directories(fs::path(path).parent_path());
    WriteWholeFile(path, bytes);
    return path;
  }

  void Attach(gui::Window& window, const std::string& path) {
    harness_.desktop().QueueFileAnswer(path);
    PressComposeButton(window, "添加附件按钮");
  }

  void Save(gui::Window& window) {
    status_texts_.clear();
    PressComposeButton(window, "保存邮件按钮");
  }

  ProgramHarness harness_;
  std::vector<std::string> status_texts_;
};

// Three files: listed in turn, each stored with the bytes it had when it was
// added (one is changed and one removed before the save), the mail queued
// under a key of its own, dated when saved, and listed with the mark.
TEST_F(SaveMail, ThreeFilesAreListedAndStoredAsTheyWereWhenAdded) {
  const std::string a = File("a.txt", "AAA");
  const std::string b = File("文件夹/报告.doc", std::string("B\0B", 3));
  const std::string c = File("c\\d.bin", std::string(70000, 'c'));
  std::vector<std::vector<std::string>> rows;
  ComposeBoxes kept;
  const DateTime before = os::LocalNow();
  InComposeWindow(harness_, kComposeButton, [&](gui::Window& window) {
    for (const std::string& path : {a, b, c}) Attach(window, path);
    const gui::ListView& list = *window.FindControl<gui::ListView>("显示附件列表框");
    for (int row = 0; row < list.RowCount(); ++row) rows.push_back({list.CellText(row, 0), list.CellText(row, 1)});
    WriteWholeFile(a, "changed");
    fs::rename(b, harness_.Path("moved.doc"));
    ComposeBox(window, "收件人编辑框").SetText("a@example.cn; b@example.cn");
    ComposeBox(window, "抄送编辑框").SetText("c@example.cn");
    ComposeBox(window, "暗送编辑框").SetText("d@example.cn");
    ComposeBox(window, "主题编辑框").SetText("三个附件");
    ComposeBox(window, "内容编辑框").SetText("第一行\n第二行");
    Save(window);
    kept = ReadComposeBoxes(window);
  });
  const DateTime after = os::LocalNow();

  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"1", a}, {"2", b}, {"3", c}}));
  EXPECT_EQ(status_texts_, (std::vector<std::string>{"成功保存邮件！", "保存第1附件成功！", "保存第2附件成功！",
                                                     "保存第3附件成功！"}));
  EXPECT_EQ(harness_.window().status_bar->Text(0), "保存第3附件成功！");
  EXPECT_EQ(kept.subject, "三个附件");  // saving neither closes nor clears the window

  const std::vector<core::MailRecord> mails = StoredMails(harness_);
  ASSERT_EQ(mails.size(), 2u);
  const core::MailRecord& m = mails[1];
  EXPECT_TRUE(IsLocalKey(m.id)) << m.id;
  EXPECT_EQ(m.sender_address, "xm@example.cn");
  EXPECT_EQ(m.subject, "三个附件");
  EXPECT_GE(m.date.seconds, before.seconds);
  EXPECT_LE(m.date.seconds, after.seconds);
  EXPECT_EQ(m.plain_text, "第一行\r\n第二行");
  EXPECT_EQ(m.attachment_count, 3);
  EXPECT_EQ(m.sender_name, ProgramHarness::kUser);
  EXPECT_EQ(m.status, 2);
  EXPECT_EQ(m.to_addresses, "a@example.cn; b@example.cn");
  EXPECT_EQ(m.cc_addresses, "c@example.cn");
  EXPECT_EQ(m.bcc_addresses, "d@example.cn");
  EXPECT_EQ(m.send_reply_address, "xm@example.cn");

  const std::vector<core::AttachmentRecord> files = StoredAttachments(harness_);
  ASSERT_EQ(files.size(), 3u);
  const struct {
    const char* name;
    std::string data;
  } expected[] = {{"a.txt", "AAA"}, {"报告.doc", std::string("B\0B", 3)}, {"c\\d.bin", std::string(70000, 'c')}};
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].mail_id, m.id);
    EXPECT_EQ(files[i].file_name, expected[i].name);
    EXPECT_EQ(files[i].data, expected[i].data) << expected[i].name;
    EXPECT_EQ(files[i].size, static_cast<int32_t>(expected[i].data.size()));
  }

  // Listed under the folder of mail waiting to be sent, with its date and the mark.
  EXPECT_EQ(harness_.MailListColumn(0), std::vector<std::string>{m.id});
  EXPECT_EQ(harness_.MailListColumn(2), std::vector<std::string>{"三个附件"});
  EXPECT_EQ(harness_.MailListColumn(3), std::vector<std::string>{browser::DateText(m.date)});
  EXPECT_EQ(harness_.MailListColumn(5), std::vector<std::string>{"√"});
}

// Each save is a mail of its own: a click on either row shows that one, with
// its own file.
TEST_F(SaveMail, SavingTwiceStoresTwoMailsUnderDistinctKeys) {
  const std::string path = File("a.txt", "AAA");
  InComposeWindow(harness_, kComposeButton, [&](gui::Window& window) {
    Attach(window, path);
    ComposeBox(window, "主题编辑框").SetText("第一次");
    Save(window);
    EXPECT_EQ(status_texts_, (std::vector<std::string>{"成功保存邮件！", "保存第1附件成功！"}));
    ComposeBox(window, "主题编辑框").SetText("第二次");
    Save(window);
  });
  const std::vector<core::MailRecord> mails = StoredMails(harness_);
  ASSERT_EQ(mails.size(), 3u);
  EXPECT_NE(mails[1].id, mails[2].id);
  EXPECT_TRUE(IsLocalKey(mails[1].id) && IsLocalKey(mails[2].id));
  const std::vector<core::AttachmentRecord> files = StoredAttachments(harness_);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].mail_id, mails[1].id);
  EXPECT_EQ(files[1].mail_id, mails[2].id);

  gui::ListView& list = *harness_.window().mail_list;
  for (int row : {1, 0}) {
    driver::ClickRow(list, row);
    EXPECT_EQ(harness_.window().subject_label->Caption(), row == 0 ? "第一次" : "第二次");
    EXPECT_EQ(harness_.window().attachment_list->RowCount(), 1);
  }
}

struct FailedSaveCase {
  const char* name;
  std::string file;
  std::string text;
};

void PrintTo(const FailedSaveCase& c, std::ostream* os) { *os << c.name; }

class FailedSave : public SaveMail, public ::testing::WithParamInterface<FailedSaveCase> {};

// Files may not grow, as on a full disk: whichever write fails, the files'
// or, after they were written, the mail's, nothing of the mail is stored.
// The window keeps its files, so a save once there is room stores them whole.
TEST_P(FailedSave, StoresNothingAndKeepsTheFiles) {
  const FailedSaveCase& c = GetParam();
  const std::string path = File("file.bin", c.file);
  InComposeWindow(harness_, kComposeButton, [&](gui::Window& window) {
    Attach(window, path);
    ComposeBox(window, "内容编辑框").SetText(c.text);
    {
      const FileSizeLimit limit(200000);
      Save(window);
    }
    EXPECT_EQ(status_texts_, std::vector<std::string>{"保存邮件失败！"});
    EXPECT_EQ(StoredMails(harness_).size(), 1u);
    EXPECT_TRUE(StoredAttachments(harness_).empty());
    EXPECT_TRUE(harness_.MailListColumn(0).empty());

    Save(window);
    EXPECT_EQ(status_texts_.back(), "保存第1附件成功！");
  });
  const std::vector<core::AttachmentRecord> stored = StoredAttachments(harness_);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].data, c.file);
  EXPECT_EQ(stored[0].mail_id, StoredMails(harness_).back().id);
}

std::string ManyLines() {
  std::string text;
  for (int i = 0; i < 4000; ++i) text += std::string(100, 't') + "\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(All, FailedSave,
                         ::testing::Values(FailedSaveCase{"FilesDoNotFit", std::string(400000, 'f'), "短"},
                                           FailedSaveCase{"MailDoesNotFit", "small", ManyLines()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostrel::test
