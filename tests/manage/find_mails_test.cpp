// Finding mails: the find window, the text and date rules of each step, all
// steps together, and that a search leaves no scratch store behind, even one
// killed midway, nor disturbs the main window afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "browser/date_text.h"
#include "core/mail_record.h"
#include "core/store_schemas.h"
#include "platform/gui/button.h"
#include "platform/gui/check_box.h"
#include "platform/gui/date_box.h"
#include "platform/gui/edit_box.h"
#include "platform/gui/group_box.h"
#include "platform/gui/label.h"
#include "platform/gui/list_view.h"
#include "platform/gui/modal.h"
#include "platform/gui/test_driver.h"
#include "platform/os/files.h"
#include "platform/os/local_time.h"
#include "platform/store/record_file.h"
#include "tests/platform/pop3/dovecot_server.h"
#include "tests/receive/mail_fixtures.h"
#include "tests/support/killed_child.h"
#include "tests/support/program_harness.h"
#include "tests/support/real_server.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;
namespace fs = std::filesystem;
using Ids = std::vector<std::string>;

constexpr int kFindButton = 5;
constexpr int kReceivedFolder = 1;
constexpr int kDeletedFolder = 3;

DateTime At(int64_t year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return ToDateTime({year, month, day, hour, minute, second});
}

// The find window as a person uses it.
class FindWindow {
 public:
  explicit FindWindow(gui::Window& window) : window_(window) {}

  gui::Window& window() { return window_; }
  template <class T>
  T& Get(const std::string& name) {
    T* control = window_.FindControl<T>(name);
    if (control == nullptr) throw std::runtime_error(name);
    return *control;
  }
  gui::EditBox& Sender() { return Get<gui::EditBox>("发件人编辑框"); }
  gui::EditBox& Subject() { return Get<gui::EditBox>("主题编辑框"); }
  gui::EditBox& Content() { return Get<gui::EditBox>("邮件内容编辑框"); }
  gui::CheckBox& FromCheck() { return Get<gui::CheckBox>("从时间选择框"); }
  gui::CheckBox& ToCheck() { return Get<gui::CheckBox>("到时间选择框"); }
  gui::CheckBox& AttachmentCheck() { return Get<gui::CheckBox>("附件选择框"); }
  gui::DateBox& FromBox() { return Get<gui::DateBox>("从日期框"); }
  gui::DateBox& ToBox() { return Get<gui::DateBox>("到日期框"); }
  gui::ListView& Results() { return Get<gui::ListView>("显示邮件列表框"); }

  // A click on the box of a check box, which toggles it.
  void Click(gui::CheckBox& check) { driver::ClickAt(check, 6, check.Height() / 2); }
  void Tick(gui::CheckBox& check, bool ticked) {
    if (check.IsChecked() != ticked) Click(check);
  }
  void Search() { driver::ClickButton(Get<gui::Button>("开始查找按钮")); }
  void NewSearch() { driver::ClickButton(Get<gui::Button>("新搜索按钮")); }

  // Only the criteria given are active.
  Ids SearchFor(const std::string& sender, const std::string& subject, const std::string& content,
                bool attachments = false, std::optional<DateTime> from = {}, std::optional<DateTime> to = {}) {
    Sender().SetText(sender);
    Subject().SetText(subject);
    Content().SetText(content);
    Tick(AttachmentCheck(), attachments);
    Tick(FromCheck(), from.has_value());
    if (from) FromBox().SetDate(*from);
    Tick(ToCheck(), to.has_value());
    if (to) ToBox().SetDate(*to);
    Search();
    return Column(0);
  }

  Ids Column(int column) {
    Ids cells;
    for (int row = 0; row < Results().RowCount(); ++row) cells.push_back(Results().CellText(row, column));
    return cells;
  }

 private:
  gui::Window& window_;
};

class FindMails : public ::testing::Test {
 protected:
  void TearDown() override { gui::ClearModalHook(); }

  // Runs `act` in the find window that tool button 5 opens.
  void InFindWindow(const std::function<void(FindWindow&)>& act) {
    bool opened = false;
    gui::SetModalHook([&](gui::Window& window) {
      opened = true;
      FindWindow find(window);
      act(find);
    });
    driver::ClickToolButton(*harness_.window().tool_bar, kFindButton);
    gui::ClearModalHook();
    ASSERT_TRUE(opened);
  }

  // Scratch stores and their side files left in the program's folder.
  std::vector<std::string> ScratchFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(harness_.folder().path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("temp") && name.find(".edb") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  // Every mail record, each as one text, read apart from the program.
  std::vector<std::string> StoredMails() const {
    core::StoreSet stores;
    if (!stores.OpenStore(harness_.Path("data.edb"), core::kMailAlias)) throw std::runtime_error("data.edb");
    std::vector<std::string> mails;
    for (int64_t i = 0; i < stores.RecordCount(); ++i, stores.SkipRecord()) {
      const core::MailRecord m = core::ReadCurrentMail(stores);
      mails.push_back(m.id + "|" + m.sender_name + "|" + m.subject + "|" + m.plain_text + "|" +
                      std::to_string(m.date.seconds) + "|" + std::to_string(m.attachment_count) + "|" +
                      std::to_string(m.status));
    }
    return mails;
  }

  ProgramHarness harness_;
};

TEST_F(FindMails, WindowIsBuiltAsDesignedAndOpensWithNothingTicked) {
  harness_.Start();
  const DateTime now = os::LocalNow();
  const DateTime today{now.seconds - now.seconds % 86400};
  InFindWindow([&](FindWindow& find) {
    gui::Window& window = find.window();
    EXPECT_EQ(window.Title(), "查找邮件...");
    EXPECT_EQ(std::vector<int>({window.Left(), window.Top(), window.Width(), window.Height()}),
              std::vector<int>({50, 50, 461, 394}));
    // Places in the group box are relative to its corner at 8,8.
    const struct {
      const char* name;
      int left, top, width, height;
      const char* caption;  // nullptr: a control without one
    } design[] = {
        {"分组框1", 8, 8, 440, 112, nullptr},        {"标签1", 20, 24, 60, 20, "发件人："},
        {"发件人编辑框", 85, 24, 352, 20, nullptr},  {"标签3", 20, 44, 60, 20, "主题："},
        {"主题编辑框", 85, 46, 352, 20, nullptr},    {"标签4", 20, 66, 60, 20, "邮件内容："},
        {"邮件内容编辑框", 85, 68, 352, 20, nullptr}, {"从时间选择框", 16, 90, 80, 20, "收到时间从"},
        {"从日期框", 101, 90, 107, 20, nullptr},     {"到时间选择框", 208, 90, 32, 20, "到"},
        {"到日期框", 245, 90, 112, 20, nullptr},     {"附件选择框", 368, 90, 72, 20, "有附件"},
        {"开始查找按钮", 132, 127, 88, 24, "开始查找"}, {"新搜索按钮", 236, 127, 88, 24, "新搜索"},
        {"显示邮件列表框", 8, 160, 440, 182, nullptr},
    };
    for (const auto& d : design) {
      gui::Control& control = find.Get<gui::Control>(d.name);
      EXPECT_EQ(std::vector<int>({control.Left(), control.Top(), control.Width(), control.Height()}),
                std::vector<int>({d.left, d.top, d.width, d.height}))
          << d.name;
      if (d.caption == nullptr) continue;
      std::string caption;
      if (auto* label = dynamic_cast<gui::Label*>(&control)) caption = label->Caption();
      if (auto* check = dynamic_cast<gui::CheckBox*>(&control)) caption = check->Caption();
      if (auto* button = dynamic_cast<gui::Button*>(&control)) caption = button->Caption();
      EXPECT_EQ(caption, d.caption) << d.name;
    }
    EXPECT_EQ(find.Results().ColumnCount(), 6);
    EXPECT_NE(window.StatusBar(), nullptr);

    EXPECT_FALSE(find.FromCheck().IsChecked());
    EXPECT_FALSE(find.ToCheck().IsChecked());
    EXPECT_FALSE(find.AttachmentCheck().IsChecked());
    EXPECT_FALSE(find.FromBox().IsEnabled());
    EXPECT_FALSE(find.ToBox().IsEnabled());
    EXPECT_EQ(find.FromBox().Date(), today);
    EXPECT_EQ(find.ToBox().Date(), DateTime{today.seconds + 86400});
  });
}

// The menu item opens the same window as tool button 5.
TEST_F(FindMails, EditMenuItemOpensTheWindow) {
  harness_.Start();
  std::string title;
  gui::SetModalHook([&](gui::Window& window) { title = window.Title(); });
  driver::ClickMenuItem(*harness_.window().find_item);
  EXPECT_EQ(title, "查找邮件...");
}

// Each check box keeps its date box in step; a new search clears the
// criteria but keeps the results and the dates, and puts the focus in the
// sender box.
TEST_F(FindMails, CheckBoxesSwitchTheirDateBoxesAndNewSearchClearsTheForm) {
  harness_.AddMails({{.id = "a", .sender_name = "张三", .attachment_count = 1}, {.id = "b", .sender_name = "李四"}});
  harness_.Start();
  InFindWindow([&](FindWindow& find) {
    find.Click(find.FromCheck());
    EXPECT_TRUE(find.FromBox().IsEnabled());
    EXPECT_FALSE(find.ToBox().IsEnabled());
    find.Click(find.ToCheck());
    EXPECT_TRUE(find.ToBox().IsEnabled());
    find.Click(find.FromCheck());
    EXPECT_FALSE(find.FromBox().IsEnabled());
    EXPECT_TRUE(find.ToBox().IsEnabled());

    const DateTime from = At(2020, 1, 1);
    const DateTime to = At(2030, 6, 1);
    EXPECT_EQ(find.SearchFor("张", " ", "内容", true, from, to), Ids{});
    EXPECT_EQ(find.SearchFor("张", "", "", true), Ids{"a"});
    find.Subject().SetText("主题");
    find.Content().SetText("内容");
    find.Tick(find.FromCheck(), true);
    find.Tick(find.ToCheck(), true);
    find.NewSearch();
    EXPECT_EQ(find.Sender().Text(), "");
    EXPECT_EQ(find.Subject().Text(), "");
    EXPECT_EQ(find.Content().Text(), "");
    EXPECT_FALSE(find.FromCheck().IsChecked());
    EXPECT_FALSE(find.ToCheck().IsChecked());
    EXPECT_FALSE(find.AttachmentCheck().IsChecked());
    EXPECT_FALSE(find.FromBox().IsEnabled());
    EXPECT_FALSE(find.ToBox().IsEnabled());
    EXPECT_EQ(find.FromBox().Date(), from);
    EXPECT_EQ(find.ToBox().Date(), to);
    EXPECT_EQ(find.Column(0), Ids{"a"});
    EXPECT_TRUE(find.Sender().HasFocus());
  });
}

// The text steps: the stored value loses the ASCII and full-width blanks at
// its ends (nothing else), the typed text is used as typed, and it must be a
// byte-wise prefix.
TEST_F(FindMails, TextCriteriaArePrefixesOfTheTrimmedStoredValue) {
  harness_.AddMails({
      {.id = "s1", .sender_name = "张三", .subject = "会议通知", .text = "您好，\r\n明天开会。"},
      {.id = "s2", .sender_name = "  张三丰", .subject = "\u3000会议通知：周五", .text = "\u3000\u3000您好"},
      {.id = "s3", .sender_name = "\u3000张三\u3000", .subject = "关于会议通知", .text = "Hello world"},
      {.id = "s4", .sender_name = "李张三", .subject = " Re: 会议", .text = "hello"},
      {.id = "s5", .sender_name = "\t张三", .subject = "", .text = "\r\n您好"},
      {.id = "s6", .sender_name = "Zhang Wei", .subject = "report"},
      {.id = "s7", .sender_name = "zhang wei", .subject = "Report"},
      {.id = "s8", .sender_name = "张三 李四", .subject = "会议通知 "},
  });
  harness_.Start();
  enum Field { kSender, kSubject, kContent };
  const struct {
    Field field;
    const char* typed;
    Ids expected;
  } cases[] = {
      {kSender, "张三", {"s1", "s2", "s3", "s8"}},
      {kSender, "张三丰", {"s2"}},
      {kSender, "三", {}},             // a word further in
      {kSender, " 张三", {}},          // stored values have lost their leading blanks
      {kSender, "\u3000张三", {}},
      {kSender, "张三 ", {"s8"}},      // the typed blank stays; stored trailing blanks go
      {kSender, "Zhang", {"s6"}},      // letter case counts
      {kSender, "zhang", {"s7"}},
      {kSender, " ", {}},              // a box of blanks is a criterion
      {kSender, "\t", {"s5"}},         // a tab is not a blank that is removed
      {kSubject, "会议通知", {"s1", "s2", "s8"}},
      {kSubject, "通知", {}},
      {kSubject, "Re:", {"s4"}},
      {kSubject, "report", {"s6"}},
      {kSubject, "会议通知 ", {}},
      {kContent, "您好", {"s1", "s2"}},  // not s5, whose line break is kept
      {kContent, "开会", {}},
      {kContent, "Hello", {"s3"}},
      {kContent, "world", {}},
  };
  InFindWindow([&](FindWindow& find) {
    for (const auto& c : cases) {
      const Ids found = find.SearchFor(c.field == kSender ? c.typed : "", c.field == kSubject ? c.typed : "",
                                       c.field == kContent ? c.typed : "");
      EXPECT_EQ(found, c.expected) << "field " << c.field << " typed \"" << c.typed << "\"";
    }
  });
  EXPECT_TRUE(harness_.MessagesShown().empty());
}

// Both bounds are exclusive to the second, whole days included; each check
// works alone; dates outside what a date box can show are clamped first.
TEST_F(FindMails, DateBoundsAreExclusiveToTheSecond) {
  harness_.AddMails({
      {.id = "d1", .date = At(2024, 3, 9, 23, 59, 59)},
      {.id = "d2", .date = At(2024, 3, 10)},
      {.id = "d3", .date = At(2024, 3, 10, 0, 0, 1)},
      {.id = "d4", .date = At(2024, 3, 11, 12)},
      {.id = "d5", .date = At(2024, 3, 12)},
      {.id = "d6", .date = At(2024, 3, 11, 23, 59, 59)},
      {.id = "d7", .date = At(2024, 3, 12, 9)},
      {.id = "zero"},  // a saved mail's zero date
      {.id = "late", .date = At(10000, 1, 1)},
      {.id = "early", .date = At(50, 6, 1)},
  });
  harness_.Start();
  const DateTime day = At(2024, 3, 10);
  const DateTime end = At(2024, 3, 12);
  const struct {
    std::optional<DateTime> from, to;
    Ids expected;
  } cases[] = {
      {day, {}, {"d3", "d4", "d5", "d6", "d7", "late"}},
      {{}, end, {"d1", "d2", "d3", "d4", "d6", "zero", "early"}},
      {day, end, {"d3", "d4", "d6"}},
      {At(2024, 3, 11), At(2024, 3, 11), {}},
      {At(9999, 12, 30), {}, {"late"}},
      {At(9999, 12, 31), {}, {}},
      {{}, At(100, 1, 2), {"early"}},
      {{}, At(100, 1, 1), {}},
  };
  InFindWindow([&](FindWindow& find) {
    for (const auto& c : cases) {
      EXPECT_EQ(find.SearchFor("", "", "", false, c.from, c.to), c.expected)
          << (c.from ? c.from->seconds : -1) << " " << (c.to ? c.to->seconds : -1);
    }
    // The step follows its check box, not whether its date box is enabled.
    find.Tick(find.FromCheck(), false);
    find.Tick(find.ToCheck(), false);
    find.FromCheck().SetChecked(true);
    find.FromBox().SetDate(day);
    ASSERT_FALSE(find.FromBox().IsEnabled());
    find.Search();
    EXPECT_EQ(find.Column(0), (Ids{"d3", "d4", "d5", "d6", "d7", "late"}));
  });
}

// Every folder is searched, the deleted one included. Each of x1 to x6 fails
// exactly one of the six criteria that "hit" meets; x7 differs from "hit" only
// in having one attachment. Rows are the mail list's rows.
TEST_F(FindMails, AllCriteriaTogetherAndNoneListEveryFolderInStoreOrder) {
  const DateTime when = At(2024, 5, 20, 9, 30);
  const TestMail hit{.id = "hit", .sender_name = "王五", .subject = "周报 第3期", .date = when,
                     .text = "各位好", .attachment_count = 2, .size = 4321, .status = core::kDeletedFolderStatus};
  const auto except = [&](const std::string& id, const std::function<void(TestMail&)>& change) {
    TestMail mail = hit;
    mail.id = id;
    mail.status = 1 + static_cast<int>(id.back() - '0') % 4;
    change(mail);
    return mail;
  };
  harness_.AddMails({
      except("x1", [](TestMail& m) { m.sender_name = "王"; }),
      hit,
      except("x2", [](TestMail& m) { m.subject = "月报"; }),
      except("x3", [](TestMail& m) { m.text = "各位"; }),
      except("x4", [](TestMail& m) { m.attachment_count = 0; }),
      except("x5", [&](TestMail& m) { m.date = At(2024, 5, 1); }),
      except("x6", [&](TestMail& m) { m.date = At(2024, 6, 1); }),
      except("x7", [](TestMail& m) { m.attachment_count = 1; }),
  });
  harness_.Start();
  const std::vector<std::string> stored = StoredMails();
  Ids all, attached, every_criterion;
  std::vector<Ids> rows;
  InFindWindow([&](FindWindow& find) {
    all = find.SearchFor("", "", "");
    for (int row = 0; row < find.Results().RowCount(); ++row) {
      Ids cells;
      for (int column = 0; column < 6; ++column) cells.push_back(find.Results().CellText(row, column));
      rows.push_back(cells);
    }
    attached = find.SearchFor("", "", "", true);
    every_criterion = find.SearchFor("王五", "周报", "各位好", true, At(2024, 5, 20), At(2024, 5, 21));
  });
  EXPECT_EQ(all, (Ids{"x1", "hit", "x2", "x3", "x4", "x5", "x6", "x7"}));
  EXPECT_EQ(attached, (Ids{"x1", "hit", "x2", "x3", "x5", "x6", "x7"}));
  EXPECT_EQ(every_criterion, (Ids{"hit", "x7"}));
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[1], (Ids{"hit", "王五", "周报 第3期", browser::DateText(when), "4321", "√"}));
  EXPECT_EQ(rows[4][5], "");

  // The same rows as the mail list shows in each mail's folder.
  std::map<std::string, Ids> listed;
  for (int folder = 1; folder <= 4; ++folder) {
    harness_.window().folder_tree->Select(folder);
    const gui::ListView& list = *harness_.window().mail_list;
    for (int row = 0; row < list.RowCount(); ++row) {
      Ids cells;
      for (int column = 0; column < 6; ++column) cells.push_back(list.CellText(row, column));
      listed[cells[0]] = cells;
    }
  }
  for (const Ids& row : rows) EXPECT_EQ(row, listed[row[0]]);
  EXPECT_EQ(StoredMails(), stored);
}

// A search killed midway leaves its scratch stores open, with side files
// and records of its own; neither the start-up nor
// the next search may take them for anything.
TEST_F(FindMails, LeftoversOfAKilledSearchAreReplacedAndRemoved) {
  harness_.AddMails({{.id = "a", .sender_name = "张三", .attachment_count = 1},
                     {.id = "b", .sender_name = "张四"},
                     {.id = "c", .sender_name = "李四", .attachment_count = 1}});
  const std::string temp1 = harness_.Path("temp1.edb");
  const int status = test::RunThenKill([&] {
    const auto& fields = core::MailStoreSchema().fields;
    for (const std::string& path : {temp1, harness_.Path("temp4.edb")}) {
      if (!store::RecordFile::Create(path, fields, true)) _exit(2);
      auto file = store::RecordFile::Open(path).release();  // never closed: the process dies with it
      if (!file || !file->Append({std::string("stale"), std::string(), std::string(), DateTime{}, std::string(),
                                  int32_t{1}, std::string("张旧")}))
        _exit(3);
      file->Begin();
      file->Append({std::string("half")});
    }
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  ASSERT_TRUE(fs::exists(temp1 + "-journal"));
  ASSERT_TRUE(os::WriteWholeFile(harness_.Path("temp6.edb-wal"), "not a log"));

  harness_.Start();
  harness_.window().folder_tree->Select(kReceivedFolder);
  EXPECT_EQ(harness_.MailListColumn(0), (Ids{"a", "b", "c"}));
  InFindWindow([&](FindWindow& find) {
    EXPECT_EQ(find.SearchFor("张", "", "", true), Ids{"a"});
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
  });
  EXPECT_TRUE(harness_.MessagesShown().empty());
}

// A step whose scratch store cannot be made says so and lists nothing, not
// the result of the steps before it; the next search works again.
TEST_F(FindMails, ScratchStoreThatCannotBeMadeIsReportedAndNothingListed) {
  harness_.AddMails({{.id = "a", .sender_name = "张三", .subject = "周报"},
                     {.id = "b", .sender_name = "张四", .subject = "月报"}});
  harness_.Start();
  const std::vector<std::string> stored = StoredMails();
  const std::string blocked = harness_.Path("temp2.edb");
  InFindWindow([&](FindWindow& find) {
    EXPECT_EQ(find.SearchFor("张", "", ""), (Ids{"a", "b"}));
    ASSERT_TRUE(fs::create_directory(blocked));
    ASSERT_TRUE(os::WriteWholeFile(blocked + "/x", "x"));
    EXPECT_EQ(find.SearchFor("张", "周", ""), Ids{});
    EXPECT_EQ(harness_.MessagesShown(), std::vector<std::string>{"无法建立临时文件temp2.edb，查找没有完成！"});
    EXPECT_FALSE(harness_.program().stores.HasCurrentStore());
    fs::remove_all(blocked);
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
    EXPECT_EQ(find.SearchFor("张", "周", ""), Ids{"a"});
  });
  EXPECT_EQ(harness_.MessagesShown().size(), 1u);
  EXPECT_EQ(StoredMails(), stored);
}

// Two searches in a row against a program that then lists folders, shows a
// mail and receives from a real server as before.
class FindThenReceive : public FindMails {
 protected:
  void SetUp() override {
    VOSTREL_REQUIRE_INSTALLED(DovecotServer::IsInstalled(), "dovecot");
    ASSERT_TRUE(server_.Start());
  }
  DovecotServer server_;
};

TEST_F(FindThenReceive, TwoSearchesLeaveNoScratchFileAndTheMainWindowWorksAfter) {
  harness_.AddMails({{.id = "a", .sender_name = "张三", .subject = "周报", .text = "正文一"},
                     {.id = "b", .sender_name = "李四", .subject = "月报", .text = "正文二", .status = 3}});
  ASSERT_TRUE(server_.AddMessage(PlainMail("hello", "你好，世界")));
  harness_.WriteAccount(server_.address(), server_.user(), server_.password());
  harness_.Start();
  InFindWindow([&](FindWindow& find) {
    EXPECT_EQ(find.SearchFor("张", "周", "正文", false, At(2000, 1, 1), At(2100, 1, 1)), Ids{});
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
    EXPECT_EQ(find.SearchFor("", "", "正文"), (Ids{"a", "b"}));
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
  });
  EXPECT_FALSE(harness_.program().stores.HasCurrentStore());

  core::MainWindow& w = harness_.window();
  w.folder_tree->Select(kDeletedFolder);
  EXPECT_EQ(harness_.MailListColumn(0), Ids{"b"});
  w.folder_tree->Select(kReceivedFolder);
  EXPECT_EQ(harness_.MailListColumn(0), Ids{"a"});
  driver::ClickRow(*w.mail_list, 0);
  EXPECT_EQ(w.subject_label->Caption(), "周报");
  EXPECT_EQ(w.mail_text_box->Text(), "正文一");

  driver::ClickToolButton(*w.tool_bar, 0);
  EXPECT_EQ(w.status_bar->Text(0), "接受完成");
  EXPECT_EQ(harness_.MailListColumn(2), (Ids{"周报", "hello"}));
  EXPECT_EQ(harness_.MessagesShown(), std::vector<std::string>{"接受邮件完毕！"});
}

}  // namespace
}  // namespace vostrel::test
