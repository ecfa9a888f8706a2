// The folder tree, the mail list and the one date form.
#include <gtest/gtest.h>

#include "browser/date_text.h"
#include "browser/mail_list.h"
#include "core/mail_record.h"
#include "core/store_schemas.h"
#include "platform/gui/event_loop.h"
#include "platform/gui/test_driver.h"
#include "tests/support/program_harness.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;

DateTime At(int64_t y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return ToDateTime(CivilTime{y, mo, d, h, mi, s});
}

TEST(DateText, FormsAndClamp) {
  const struct {
    DateTime when;
    const char* text;
  } cases[] = {
      {At(2013, 8, 24, 10, 5, 0), "2013年8月24日10时5分"},
      {At(2013, 8, 24, 0, 0, 0), "2013年8月24日"},
      {At(2013, 8, 24, 7, 0, 0), "2013年8月24日7时"},
      {At(2013, 8, 24, 0, 0, 9), "2013年8月24日0时0分9秒"},
      {At(2024, 2, 29, 23, 59, 59), "2024年2月29日23时59分59秒"},
      {DateTime{}, "1899年12月30日"},
      {DateTime{-1}, "1899年12月29日23时59分59秒"},
      {At(50, 6, 1, 12), "100年1月1日"},
      {At(12000, 1, 1), "9999年12月31日23时59分59秒"},
  };
  for (const auto& c : cases) EXPECT_EQ(browser::DateText(c.when), c.text);
}

class FolderList : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_.AddMails({
        {.id = "r1", .sender_name = "张三", .subject = "第一封", .date = At(2013, 8, 24, 10, 5), .attachment_count = 2,
         .size = 2048, .status = 1},
        {.id = "s1", .subject = "已发", .status = 4},
        {.id = "", .sender_name = "小明", .subject = "待发", .status = 2},
        {.id = "r2", .sender_name = "李四", .subject = "第二封", .date = At(2014, 1, 2), .size = 10, .status = 1},
    });
    harness_.Start();
  }
  ProgramHarness harness_;
};

TEST_F(FolderList, TreeHoldsAccountAndFiveFoldersWithPictures) {
  const gui::TreeView& tree = *harness_.window().folder_tree;
  ASSERT_EQ(tree.ItemCount(), 6);
  EXPECT_EQ(tree.ParentIndex(0), -1);
  const char* names[] = {"收件箱", "待发邮件", "废件箱", "已发邮件", "归档"};
  for (int j = 1; j <= 5; ++j) {
    EXPECT_EQ(tree.ItemText(j), names[j - 1]);
    EXPECT_EQ(tree.ParentIndex(j), 0);
  }
}

TEST_F(FolderList, ReceivedFolderRowsInStoreOrderWithAllColumns) {
  auto& h = harness_;
  EXPECT_EQ(h.MailListColumn(0), (std::vector<std::string>{"r1", "r2"}));
  EXPECT_EQ(h.MailListColumn(1), (std::vector<std::string>{"张三", "李四"}));
  EXPECT_EQ(h.MailListColumn(2), (std::vector<std::string>{"第一封", "第二封"}));
  EXPECT_EQ(h.MailListColumn(3), (std::vector<std::string>{"2013年8月24日10时5分", "2014年1月2日"}));
  EXPECT_EQ(h.MailListColumn(4), (std::vector<std::string>{"2048", "10"}));
  EXPECT_EQ(h.MailListColumn(5), (std::vector<std::string>{"√", ""}));
}

TEST_F(FolderList, EachFolderListsItsStatusAndAccountItemListsNothing) {
  auto& tree = *harness_.window().folder_tree;
  driver::SelectTreeItemByMouse(tree, 2);
  EXPECT_EQ(harness_.MailListColumn(0), std::vector<std::string>{""});
  EXPECT_EQ(harness_.MailListColumn(3), std::vector<std::string>{"1899年12月30日"});
  EXPECT_EQ(harness_.MailListColumn(4), std::vector<std::string>{"0"});
  driver::SelectTreeItemByKey(tree, "Down");
  EXPECT_EQ(harness_.window().mail_list->RowCount(), 0);
  driver::SelectTreeItemByKey(tree, "Down");
  EXPECT_EQ(harness_.MailListColumn(0), std::vector<std::string>{"s1"});
  driver::SelectTreeItemByMouse(tree, 0);
  EXPECT_EQ(harness_.window().mail_list->RowCount(), 0);
}

// A folder selected while a listing yields ends that listing: no row of the
// old folder follows the new folder's rows.
TEST_F(FolderList, SelectingAnotherFolderDuringTheYieldEndsTheOlderListing) {
  auto& tree = *harness_.window().folder_tree;
  driver::SelectTreeItemByMouse(tree, 4);
  bool switched = false;
  gui::PostTask([&] {
    // Runs inside the first yield of the received-folder listing below; also
    // leaves another store current, as any handler may.
    harness_.program().stores.SelectStore("fujian");
    tree.Select(4);
    switched = true;
  });
  tree.Select(1);
  ASSERT_TRUE(switched);
  EXPECT_EQ(harness_.MailListColumn(0), std::vector<std::string>{"s1"});
}

TEST_F(FolderList, ListingGoesOnFromItsOwnRecordAfterTheYield) {
  auto& stores = harness_.program().stores;
  gui::PostTask([&] {
    stores.SelectStore("mail");
    stores.GoToFirstRecord();  // another handler moved the mail store's record
  });
  browser::ListFolderMails(harness_.program());
  EXPECT_EQ(harness_.MailListColumn(0), (std::vector<std::string>{"r1", "r2"}));
}

TEST(FolderListEmpty, EmptyMailStoreEmptiesTheList) {
  ProgramHarness harness;
  harness.Start();
  harness.window().mail_list->AddRow();
  driver::SelectTreeItemByMouse(*harness.window().folder_tree, 3);
  EXPECT_EQ(harness.window().mail_list->RowCount(), 0);
}

// More mails than the listing reads at once, the folders' mails interleaved
// (status 0 to 5 in turn), every seventh subject too long to be kept in the
// record's row. A folder's listing runs long enough to yield in its middle.
class LongFolderList : public ::testing::Test {
 protected:
  static constexpr int kMails = 5000;

  void SetUp() override {
    core::StoreSet stores;
    ASSERT_TRUE(stores.OpenStore(harness_.Path(core::MailStoreSchema().file_name), core::kMailAlias));
    ASSERT_TRUE(stores.BeginWrites(core::kMailAlias));
    for (int i = 0; i < kMails; ++i) {
      core::MailRecord mail = MailAt(i);
      ASSERT_TRUE(core::AddMailRecord(stores, mail));
    }
    ASSERT_TRUE(stores.CommitWrites(core::kMailAlias));
    harness_.Start();
  }

  static core::MailRecord MailAt(int i) {
    core::MailRecord mail;
    mail.id = i % 11 == 0 ? "" : "m" + std::to_string(i);
    mail.sender_name = "发件人" + std::to_string(i % 13);
    mail.subject = i % 7 == 0 ? std::string(300, 'S') + std::to_string(i) : "主题" + std::to_string(i);
    mail.date = DateTime{At(2020, 1, 1).seconds + int64_t(i) * 3607};
    mail.attachment_count = i % 3;
    mail.size = i * 101;
    mail.status = i % 6;
    return mail;
  }

  static std::vector<std::vector<std::string>> ExpectedRows(int folder) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < kMails; ++i) {
      const core::MailRecord mail = MailAt(i);
      if (mail.status != folder) continue;
      rows.push_back({mail.id, mail.sender_name, mail.subject, browser::DateText(mail.date),
                      std::to_string(mail.size), mail.attachment_count > 0 ? "√" : ""});
    }
    return rows;
  }

  std::vector<std::vector<std::string>> Rows() {
    std::vector<std::vector<std::string>> rows;
    const gui::ListView& list = *harness_.window().mail_list;
    for (int row = 0; row < list.RowCount(); ++row) {
      auto& cells = rows.emplace_back();
      for (int column = 0; column < 6; ++column) cells.push_back(list.CellText(row, column));
    }
    return rows;
  }

  ProgramHarness harness_;
};

TEST_F(LongFolderList, EveryFolderListsItsMailsWithAllColumnsInStoreOrder) {
  auto& tree = *harness_.window().folder_tree;
  EXPECT_EQ(Rows(), ExpectedRows(1)) << "listed at start";
  for (int folder : {2, 0, 5, 3, 4}) {
    driver::SelectTreeItemByMouse(tree, folder);
    EXPECT_EQ(Rows(), ExpectedRows(folder)) << "folder " << folder;
  }
  // The walk leaves the mail store current, past its last record.
  EXPECT_EQ(harness_.program().stores.CurrentRecord(), kMails);
}

// Handlers run in the middle of the listing: one that leaves another store
// current and the mail store on another record changes nothing listed; one
// that selects another folder ends the listing with that folder's rows only.
TEST_F(LongFolderList, HandlersRunningInTheMiddleOfTheListing) {
  auto& stores = harness_.program().stores;
  auto& tree = *harness_.window().folder_tree;
  const gui::ListView& list = *harness_.window().mail_list;
  const int all_rows = static_cast<int>(ExpectedRows(2).size());

  int rows_then = -1;
  gui::PostTask([&] {
    rows_then = list.RowCount();
    stores.SelectStore(core::kMailAlias);
    stores.GoToRecord(7);
    stores.SelectStore("fujian");
  });
  tree.Select(2);
  EXPECT_GT(rows_then, 0);
  EXPECT_LT(rows_then, all_rows);
  EXPECT_EQ(Rows(), ExpectedRows(2));

  rows_then = -1;
  gui::PostTask([&] {
    rows_then = list.RowCount();
    tree.Select(4);
  });
  tree.Select(3);
  EXPECT_GT(rows_then, 0);
  EXPECT_LT(rows_then, static_cast<int>(ExpectedRows(3).size()));
  EXPECT_EQ(Rows(), ExpectedRows(4));
}

// The first rows are on the screen long before a long listing ends.
TEST_F(LongFolderList, FirstRowsArePaintedWhileTheListingGoesOn) {
  gui::ListView& list = *harness_.window().mail_list;
  int rows_at_first_paint = -1;
  list.on_rows_painted = [&] {
    if (rows_at_first_paint < 0) rows_at_first_paint = list.RowCount();
  };
  browser::ListFolderMails(harness_.program());
  list.on_rows_painted = nullptr;
  EXPECT_GT(rows_at_first_paint, 0);
  EXPECT_LT(rows_at_first_paint, static_cast<int>(ExpectedRows(1).size()));
}

}  // namespace
}  // namespace vostrel::test
