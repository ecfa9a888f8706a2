// Deleting mails in two stages: to the deleted folder, then for good with
// their attachments; each mail by its own stored status; the list rebuilt.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compose/save_mail.h"
#include "core/mail_record.h"
#include "core/store_schemas.h"
#include "manage/delete_by_key.h"
#include "platform/gui/list_view.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/test_driver.h"
#include "tests/platform/pop3/dovecot_server.h"
#include "tests/receive/mail_fixtures.h"
#include "tests/support/program_harness.h"
#include "tests/support/real_server.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;

constexpr int kReceiveButton = 0;
constexpr int kDeleteButton = 4;
constexpr int kInbox = 1;
constexpr int kOutbox = 2;
constexpr int kDeletedFolder = 3;

using Attachments = std::vector<std::pair<std::string, std::string>>;  // key, file name

// The program with its stores; every look into the stores goes through the
// program's own record operations, as its other handlers would.
class DeleteMails : public ::testing::Test {
 protected:
  core::StoreSet& stores() { return harness_.program().stores; }
  gui::ListView& list() { return *harness_.window().mail_list; }

  void ShowFolder(int folder) { harness_.window().folder_tree->Select(folder); }
  std::vector<std::string> Listed() { return harness_.MailListColumn(0); }

  // Adds the rows of these keys to the selection of the mail list.
  void SelectKeys(const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
      for (int row = 0; row < list().RowCount(); ++row)
        if (list().CellText(row, 0) == key) list().SelectRow(row);
  }
  // Saves a mail as the compose window's save button does, with one file.
  void SaveWithFile(const std::string& subject, const std::string& file_name) {
    auto& state = harness_.program().state;
    state.pending_attachments = {{"/x/" + file_name, file_name, subject}};
    core::ComposedMail mail;
    mail.to = "a@example.cn";
    mail.subject = subject;
    compose::SaveComposedMail(harness_.program(), mail);
    state.pending_attachments.clear();
  }
  void PressDelete() { driver::ClickToolButton(*harness_.window().tool_bar, kDeleteButton); }

  // Key → stored status of every mail record.
  std::map<std::string, double> Statuses() {
    std::map<std::string, double> statuses;
    auto& s = stores();
    s.SelectStore(core::kMailAlias);
    for (s.GoToFirstRecord(); s.CurrentRecord() < s.RecordCount(); s.SkipRecord())
      statuses.emplace(s.ReadText(core::kMailId), s.ReadNumber(core::kMailStatusField));
    return statuses;
  }
  Attachments StoredAttachments() {
    Attachments all;
    auto& s = stores();
    s.SelectStore(core::kAttachmentAlias);
    for (s.GoToFirstRecord(); s.CurrentRecord() < s.RecordCount(); s.SkipRecord())
      all.emplace_back(s.ReadText(core::kAttachmentMailId), s.ReadText(core::kAttachmentFileName));
    return all;
  }
  std::vector<std::string> SeenIds() {
    std::vector<std::string> ids;
    auto& s = stores();
    s.SelectStore(core::kSeenAlias);
    for (s.GoToFirstRecord(); s.CurrentRecord() < s.RecordCount(); s.SkipRecord())
      ids.push_back(s.ReadText(core::kMailId));
    return ids;
  }
  // The attachment rows shown after a click on the row of `key`.
  std::vector<std::string> AttachmentRowsOf(const std::string& key) {
    for (int row = 0; row < list().RowCount(); ++row)
      if (list().CellText(row, 0) == key) driver::ClickRow(list(), row);
    return RowsOf(*harness_.window().attachment_list);
  }
  static std::vector<std::string> RowsOf(const gui::ListView& rows) {
    std::vector<std::string> texts;
    for (int row = 0; row < rows.RowCount(); ++row) texts.push_back(rows.CellText(row, 0));
    return texts;
  }

  // Changes a mail behind the listed rows, as another handler could.
  void SetStoredStatus(const std::string& key, int32_t status) {
    auto& s = stores();
    s.SelectStore(core::kMailAlias);
    s.GoToFirstRecord();
    ASSERT_TRUE(s.FindText(core::kMailId, key));
    ASSERT_TRUE(s.WriteField(core::kMailStatusField, core::kMailAlias, status));
  }
  void RemoveStoredMail(const std::string& key) {
    auto& s = stores();
    s.SelectStore(core::kMailAlias);
    ASSERT_TRUE(s.DeleteMatching([&s, &key] { return s.ReadText(core::kMailId) == key; }));
    ASSERT_TRUE(s.PurgeDeleted());
  }

  ProgramHarness harness_;
};

// A received mail goes to the deleted folder with its attachments, then for
// good with every attachment record of its key; the other mail keeps its own.
TEST_F(DeleteMails, BothStagesWithAttachments) {
  harness_.AddMails({{.id = "r1", .subject = "第一封", .attachment_count = 2},
                     {.id = "r2", .subject = "第二封", .attachment_count = 1}});
  harness_.AddAttachments({{.mail_id = "r1", .file_name = "a.txt", .data = "AAA"},
                           {.mail_id = "r2", .file_name = "c.doc", .data = "CCC"},
                           {.mail_id = "r1", .file_name = "报告.png", .data = std::string(5000, 'b')}});
  harness_.Start();
  ASSERT_EQ(Listed(), (std::vector<std::string>{"r1", "r2"}));

  SelectKeys({"r1"});
  PressDelete();
  EXPECT_EQ(Listed(), std::vector<std::string>{"r2"});
  EXPECT_EQ(Statuses(), (std::map<std::string, double>{{"r1", 3}, {"r2", 1}}));
  const Attachments all = {{"r1", "a.txt"}, {"r2", "c.doc"}, {"r1", "报告.png"}};
  EXPECT_EQ(StoredAttachments(), all);

  ShowFolder(kDeletedFolder);
  ASSERT_EQ(Listed(), std::vector<std::string>{"r1"});
  EXPECT_EQ(AttachmentRowsOf("r1"), (std::vector<std::string>{"a.txt", "报告.png"}));
  PressDelete();
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(Statuses(), (std::map<std::string, double>{{"r2", 1}}));
  EXPECT_EQ(StoredAttachments(), (Attachments{{"r2", "c.doc"}}));
  stores().SelectStore(core::kMailAlias);
  EXPECT_EQ(stores().RecordCount(), 1);  // purged, not only marked
}

// Every trigger runs the same command: the tool button whatever the focus,
// the two menu items and Ctrl+D while the list holds the focus with a row.
TEST(DeleteTriggers, ToolButtonMenuItemsAndShortcut) {
  const std::vector<std::pair<const char*, std::function<void(core::MainWindow&)>>> triggers = {
      {"tool button 4", [](core::MainWindow& w) { driver::ClickToolButton(*w.tool_bar, kDeleteButton); }},
      {"编辑 删除", [](core::MainWindow& w) { driver::ClickMenuItem(*w.edit_delete_item); }},
      {"邮件 删除", [](core::MainWindow& w) { driver::ClickMenuItem(*w.mail_delete_item); }},
      {"Ctrl+D", [](core::MainWindow& w) { driver::PressKey(*w.mail_list, "Ctrl+D"); }},
  };
  for (const auto& [name, trigger] : triggers) {
    SCOPED_TRACE(name);
    ProgramHarness harness;
    harness.AddMails({{.id = "r1"}, {.id = "r2"}});
    harness.Start();
    driver::ClickRow(*harness.window().mail_list, 1);
    driver::GiveFocus(*harness.window().mail_list);
    trigger(harness.window());
    EXPECT_EQ(harness.MailListColumn(0), std::vector<std::string>{"r1"});
  }
}

// Each folder's mail moves to the deleted folder whatever the folder on show
// was, keeping its attachments.
TEST(DeleteFromEachFolder, EveryOtherStatusBecomesThree) {
  for (const int32_t status : {1, 2, 4, 5}) {
    SCOPED_TRACE(status);
    ProgramHarness harness;
    harness.AddMails({{.id = "m", .attachment_count = 1, .status = status}});
    harness.AddAttachments({{.mail_id = "m", .file_name = "f.bin", .data = "F"}});
    harness.Start();
    harness.window().folder_tree->Select(status);
    harness.window().mail_list->SelectRow(0);
    driver::ClickToolButton(*harness.window().tool_bar, kDeleteButton);
    EXPECT_TRUE(harness.MailListColumn(0).empty());
    harness.window().folder_tree->Select(kDeletedFolder);
    EXPECT_EQ(harness.MailListColumn(0), std::vector<std::string>{"m"});
    auto& s = harness.program().stores;
    s.SelectStore(core::kAttachmentAlias);
    EXPECT_EQ(s.RecordCount(), 1);
  }
}

// Rows listed before their mails changed: each selected key is decided by
// what the store holds now. A moves, C (already deleted meanwhile) goes with
// its attachments, D (removed meanwhile) is skipped, E moves although C's
// records went before it was looked up; B, not selected, stays.
TEST_F(DeleteMails, SeveralMailsInOneCommandEachByItsOwnStatus) {
  harness_.AddMails({{.id = "A"}, {.id = "B"}, {.id = "C", .attachment_count = 1}, {.id = "D"}, {.id = "E"}});
  harness_.AddAttachments(
      {{.mail_id = "C", .file_name = "c1"}, {.mail_id = "B", .file_name = "b1"}, {.mail_id = "C", .file_name = "c2"}});
  harness_.Start();
  SelectKeys({"E", "C", "A", "D"});
  SetStoredStatus("C", core::kDeletedFolderStatus);
  RemoveStoredMail("D");
  PressDelete();
  EXPECT_EQ(Statuses(), (std::map<std::string, double>{{"A", 3}, {"B", 1}, {"E", 3}}));
  EXPECT_EQ(StoredAttachments(), (Attachments{{"B", "b1"}}));
  EXPECT_EQ(Listed(), std::vector<std::string>{"B"});
  ShowFolder(kDeletedFolder);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"A", "E"}));
}

// The status is a number compared within the tolerance: a real 3.0 is the
// deleted folder, 3.5 is not (a whole-number cut would take it for 3).
TEST(DeletesForGood, StatusComparedWithinTolerance) {
  const struct {
    double status;
    bool for_good;
  } cases[] = {{3.0, true},        {3.5, false}, {3 + 5e-8, true}, {3 - 5e-8, true}, {3 + 2e-7, false},
               {2.9999998, false}, {1, false},   {2, false},       {4, false},       {0, false}};
  for (const auto& c : cases) EXPECT_EQ(manage::DeletesForGood(c.status), c.for_good) << c.status;
}

// With no row selected both stores stay as they are and the list is still
// rebuilt: a mail added behind the list shows up.
TEST_F(DeleteMails, NothingSelectedChangesNothingAndListsAgain) {
  harness_.AddMails({{.id = "r1", .attachment_count = 1}, {.id = "d1", .status = 3}});
  harness_.AddAttachments({{.mail_id = "r1", .file_name = "a"}, {.mail_id = "d1", .file_name = "d"}});
  harness_.Start();
  auto& s = stores();
  s.SelectStore(core::kMailAlias);
  core::MailRecord later;
  later.id = "r9";
  later.status = core::kReceivedStatus;
  ASSERT_TRUE(core::AddMailRecord(s, later));
  list().ClearSelection();
  PressDelete();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"r1", "r9"}));
  EXPECT_EQ(Statuses(), (std::map<std::string, double>{{"d1", 3}, {"r1", 1}, {"r9", 1}}));
  EXPECT_EQ(StoredAttachments(), (Attachments{{"r1", "a"}, {"d1", "d"}}));
}

// Without a mail store (it did not open at start) the command changes no
// other store and the list stays empty.
TEST_F(DeleteMails, WithoutAMailStoreNothingElseIsTouched) {
  harness_.AddAttachments({{.mail_id = "", .file_name = "a"}});
  std::filesystem::remove(harness_.Path("data.edb"));
  harness_.Start();
  PressDelete();
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(StoredAttachments(), (Attachments{{"", "a"}}));
}

// Two mails saved from the compose window, deleted one at a time: each
// delete and each purge acts on the selected mail and its own file alone.
TEST_F(DeleteMails, TwoSavedMailsDeletedOneAtATime) {
  harness_.Start();
  SaveWithFile("第一", "one.txt");
  SaveWithFile("第二", "two.txt");
  ShowFolder(kOutbox);
  const std::vector<std::string> keys = Listed();
  ASSERT_EQ(keys.size(), 2u);
  ASSERT_NE(keys[0], keys[1]);

  SelectKeys({keys[1]});
  PressDelete();
  EXPECT_EQ(Listed(), std::vector<std::string>{keys[0]});
  EXPECT_EQ(Statuses(), (std::map<std::string, double>{{keys[0], 2}, {keys[1], 3}}));
  ShowFolder(kDeletedFolder);
  SelectKeys({keys[1]});
  PressDelete();
  EXPECT_EQ(Statuses(), (std::map<std::string, double>{{keys[0], 2}}));
  EXPECT_EQ(StoredAttachments(), (Attachments{{keys[0], "one.txt"}}));

  ShowFolder(kOutbox);
  SelectKeys({keys[0]});
  PressDelete();
  ShowFolder(kDeletedFolder);
  EXPECT_EQ(Listed(), std::vector<std::string>{keys[0]});
  SelectKeys({keys[0]});
  PressDelete();
  EXPECT_TRUE(Statuses().empty());
  EXPECT_TRUE(StoredAttachments().empty());
}

// A mail received from a real server and deleted for good is not fetched
// again: its identifier stays in the seen store.
TEST_F(DeleteMails, PurgedMailIsNotFetchedAgain) {
  VOSTREL_REQUIRE_INSTALLED(DovecotServer::IsInstalled(), "dovecot");
  DovecotServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(server.AddMessage(MailWithTwoAttachments()));
  ASSERT_TRUE(server.AddMessage(PlainMail("hello", "你好")));
  harness_.WriteAccount(server.address(), server.user(), server.password());
  harness_.Start();
  auto& tool_bar = *harness_.window().tool_bar;
  driver::ClickToolButton(tool_bar, kReceiveButton);
  ASSERT_EQ(harness_.window().status_bar->Text(0), "接受完成");
  const std::vector<std::string> ids = Listed();
  ASSERT_EQ(ids.size(), 2u);
  ASSERT_EQ(StoredAttachments().size(), 2u);

  SelectKeys({ids[0]});
  PressDelete();
  ShowFolder(kDeletedFolder);
  SelectKeys({ids[0]});
  PressDelete();
  EXPECT_TRUE(StoredAttachments().empty());
  EXPECT_EQ(SeenIds(), ids);

  ShowFolder(kInbox);
  driver::ClickToolButton(tool_bar, kReceiveButton);
  EXPECT_EQ(harness_.window().status_bar->Text(0), "接受完成");
  EXPECT_EQ(Listed(), std::vector<std::string>{ids[1]});
  EXPECT_EQ(Statuses(), (std::map<std::string, double>{{ids[1], 1}}));
  EXPECT_EQ(SeenIds(), ids);
}

}  // namespace
}  // namespace vostrel::test
