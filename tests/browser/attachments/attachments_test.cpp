// The attachment pane: its pop-up menu, opening, saving and the properties window.
#include <gtest/gtest.h>

#include <filesystem>
#include <array>
#include <functional>
#include <optional>
#include <set>

#include "platform/gui/button.h"
#include "platform/gui/group_box.h"
#include "platform/gui/label.h"
#include "platform/gui/modal.h"
#include "platform/gui/test_driver.h"
#include "tests/support/program_harness.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;
namespace fs = std::filesystem;
using Kind = gui::ScriptedDesktop::Kind;

// Each "名" is three bytes in UTF-8, so the name runs past the 255-byte file name bound that
// HostileNamesStayInsideTheFolderMeant checks on the scratch copy.
std::string HundredNames() {
  std::string name;
  for (int i = 0; i < 100; ++i) name += "名";
  return name + ".txt";  // 304 bytes
}

// Row 0 of the mail list: an earlier mail that also carries "shared.txt";
// row 1: the mail the tests mostly work on; row 2: hostile names; row 3:
// names that all come down to the same safe name.
class AttachmentPane : public ::testing::Test {
 protected:
  // Each mail's attachment_count matches the records added for it below: m0 has 1, m1 has 6, h has
  // 6 (five hostile names plus the long one) and c has 4.
  void SetUp() override {
    harness_.AddMails({{.id = "m0", .subject = "早", .attachment_count = 1},
                       {.id = "m1", .subject = "主", .attachment_count = 6},
                       {.id = "h", .subject = "坏名", .attachment_count = 6},
                       {.id = "c", .subject = "同名", .attachment_count = 4}});
    // The order here is the store's record order. The lookup test relies on m0's "shared.txt"
    // coming before m1's, and on the two "twin.txt" records lying next to each other.
    std::vector<TestAttachment> attachments = {
        {.mail_id = "m0", .file_name = "shared.txt", .data = "from m0"},
        {.mail_id = "m1", .file_name = "a.txt", .data = "AAA", .type = "text/plain", .encoding = "quoted-printable"},
        {.mail_id = "m1", .file_name = "b.bin", .data = std::string(2048, 'b')},
        {.mail_id = "m1", .file_name = "empty.dat", .data = "", .type = "application/x-empty", .encoding = "7bit"},
        {.mail_id = "m1", .file_name = "shared.txt", .data = "from m1"},
        {.mail_id = "m1", .file_name = "twin.txt", .data = "first twin"},
        {.mail_id = "m1", .file_name = "twin.txt", .data = "second twin"},
    };
    // Each hostile attachment holds its own name as data, so its copy can be told apart from every
    // other wherever it lands.
    for (const char* name : {"../../x", "/etc/x", "a\\..\\b", "CON", ""})
      attachments.push_back({.mail_id = "h", .file_name = name, .data = name});
    attachments.push_back({.mail_id = "h", .file_name = HundredNames(), .data = "long"});
    for (const char* name : {"..", ".", "/", "附件"})
      attachments.push_back({.mail_id = "c", .file_name = name, .data = name});
    harness_.AddAttachments(attachments);
    // Start comes after the mails and attachments are added, so the program begins with the data
    // already in place.
    harness_.Start();
  }
  // A hook set by one test would otherwise catch the modal windows of the next test.
  void TearDown() override { gui::ClearModalHook(); }

  gui::ListView& List() { return *harness_.window().attachment_list; }

  // Shows mail `mail_row` and selects the attachment rows given.
  void Select(int mail_row, const std::vector<int>& rows) {
    // Showing the mail fills the attachment list with that mail's rows in store order. An empty
    // `rows` leaves nothing selected.
    driver::ClickRow(*harness_.window().mail_list, mail_row);
    List().ClearSelection();
    for (int row : rows) List().SelectRow(row);
    // Calls are cleared after the selection, so the checks count only the desktop calls made by
    // the action under test.
    harness_.desktop().ClearCalls();
  }

  // Returns the text of each recorded call of the given kind, in the order the calls were made.
  std::vector<std::string> CallTexts(Kind kind) {
    std::vector<std::string> texts;
    for (const auto& call : harness_.desktop().CallsOf(kind)) texts.push_back(call.text);
    return texts;
  }

  std::string Scratch(const std::string& name) { return harness_.Path("temp/" + name); }

  // A folder for saving, answered by the next folder dialog.
  std::string SaveFolder() {
    // The folder is created first, so the save finds an existing target and no write error comes
    // from a missing folder.
    const std::string out = harness_.Path("out");
    fs::create_directories(out);
    harness_.desktop().QueueFileAnswer(out);
    return out;
  }

  ProgramHarness harness_;
};

// Row indices of mail "m1".
constexpr int kA = 0, kB = 1, kEmpty = 2, kShared = 3, kTwin1 = 4, kTwin2 = 5;

// The scratch folder must not exist yet. The first open then has to create it.
TEST_F(AttachmentPane, OpenWritesScratchCopyCreatingTheFolderAndReplacesItLater) {
  ASSERT_FALSE(fs::exists(harness_.Path("temp")));
  Select(1, {kA});
  driver::ClickMenuItem(*harness_.window().open_attachment_item);
  EXPECT_EQ(ReadWholeFile(Scratch("a.txt")), "AAA");
  WriteWholeFile(Scratch("a.txt"), "changed by the viewer");
  // The second open writes the attachment over the viewer's change, so the copy always matches the
  // stored data.
  driver::ClickMenuItem(*harness_.window().open_attachment_item);
  EXPECT_EQ(ReadWholeFile(Scratch("a.txt")), "AAA");
  EXPECT_EQ(CallTexts(Kind::OpenWith), std::vector<std::string>(2, Scratch("a.txt")));
  EXPECT_TRUE(harness_.MessagesShown().empty());
}

// Each lookup starts at the first record of the store, then goes forward from
// the record found for the previous row, whichever mail it belongs to.
TEST_F(AttachmentPane, LookupFindsEarliestRecordFromThePreviousOne) {
  // Traced: kShared alone finds m0's record first ("from m0"). kTwin2 finds the first twin, and
  // the search from that record finds it again. For kA then kShared, the search after m1's "a.txt"
  // reaches m1's "shared.txt" ("from m1").
  const struct {
    std::vector<int> rows;
    std::vector<std::string> contents;  // of the scratch copy after each open
  } cases[] = {
      {{kShared}, {"from m0"}},
      {{kTwin1, kTwin2}, {"first twin", "first twin"}},
      {{kTwin2}, {"first twin"}},
      {{kA, kShared}, {"AAA", "from m1"}},
  };
  for (const auto& c : cases) {
    Select(1, c.rows);
    std::vector<std::string> contents;
    driver::ClickMenuItem(*harness_.window().open_attachment_item);
    // The files are read only after all opens, so two rows sharing one scratch path both show its
    // final content.
    for (const std::string& path : CallTexts(Kind::OpenWith)) contents.push_back(ReadWholeFile(path));
    EXPECT_EQ(contents, c.contents);
  }
}

TEST_F(AttachmentPane, SaveAsKeepsAnExistingFileAndWritesTheOthers) {
  // "b.bin" is created below before the save. It shows that one existing file stops only that
  // file, while "a.txt" and the empty "empty.dat" are still written.
  Select(1, {kA, kB, kEmpty});
  const std::string out = SaveFolder();
  WriteWholeFile(out + "/b.bin", "keep");
  driver::ClickMenuItem(*harness_.window().save_attachment_item);
  const auto folders = harness_.desktop().CallsOf(Kind::Folder);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].text, "请选择保存路径");
  const auto messages = harness_.desktop().CallsOf(Kind::Message);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "该文件已经存在！");
  EXPECT_EQ(messages[0].caption, "信息：");
  EXPECT_EQ(messages[0].icon, gui::MessageIcon::Warning);
  EXPECT_EQ(ReadWholeFile(out + "/a.txt"), "AAA");
  EXPECT_EQ(ReadWholeFile(out + "/b.bin"), "keep");
  EXPECT_TRUE(fs::is_regular_file(out + "/empty.dat"));
  EXPECT_EQ(ReadWholeFile(out + "/empty.dat"), "");
}

TEST_F(AttachmentPane, CancelledFolderChoiceSavesNothing) {
  // Both a dialog with no answer and an empty path count as cancelled. The checks below look where
  // an empty folder joined with the name would land: the root and the working folder.
  for (const std::optional<std::string>& answer : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    Select(1, {kA});
    harness_.desktop().QueueFileAnswer(answer);
    driver::ClickMenuItem(*harness_.window().save_attachment_item);
    EXPECT_FALSE(fs::exists("/a.txt"));
    EXPECT_FALSE(fs::exists("a.txt"));
    EXPECT_TRUE(harness_.MessagesShown().empty());
  }
}

TEST_F(AttachmentPane, FailedWriteIsReportedWithTheFileName) {
  // A regular file passed as the save folder must make the write fail.
  WriteWholeFile(harness_.Path("plain-file"), "not a folder");
  const struct {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"save into a regular file",
       [&] {
         harness_.desktop().QueueFileAnswer(harness_.Path("plain-file"));
         driver::ClickMenuItem(*harness_.window().save_attachment_item);
       }},
      {"save into a missing folder",
       [&] {
         harness_.desktop().QueueFileAnswer(harness_.Path("missing"));
         driver::ClickMenuItem(*harness_.window().save_attachment_item);
       }},
      {"open with the scratch folder a regular file",
       [&] {
         // A regular file at the scratch folder's path stops the folder from being created, so the
         // open fails before any program is launched.
         WriteWholeFile(harness_.Path("temp"), "in the way");
         driver::ClickMenuItem(*harness_.window().open_attachment_item);
       }},
  };
  for (const auto& c : cases) {
    Select(1, {kA});
    c.act();
    const std::vector<std::string> messages = harness_.MessagesShown();
    // Each failure gives exactly one message, and it names the attachment.
    ASSERT_EQ(messages.size(), 1u) << c.what;
    EXPECT_NE(messages[0].find("a.txt"), std::string::npos) << c.what << ": " << messages[0];
    EXPECT_TRUE(CallTexts(Kind::OpenWith).empty()) << c.what;
  }
  // Saving into a missing folder must not create that folder.
  EXPECT_FALSE(fs::exists(harness_.Path("missing")));
}

TEST_F(AttachmentPane, HostileNamesStayInsideTheFolderMeant) {
  // Mail "h" is shown with no row selected, so the select-all command must select all six rows
  // itself.
  Select(2, {});
  driver::ClickMenuItem(*harness_.window().select_all_attachments_item);
  ASSERT_EQ(List().SelectedRows().size(), 6u);
  driver::ClickMenuItem(*harness_.window().open_attachment_item);
  const std::vector<std::string> opened = CallTexts(Kind::OpenWith);
  ASSERT_EQ(opened.size(), 6u) << ::testing::PrintToString(opened);
  EXPECT_TRUE(harness_.MessagesShown().empty());
  // canonical resolves ".." and links, so a copy that escaped through its name would have a
  // different parent.
  const fs::path temp = fs::canonical(harness_.Path("temp"));
  for (const std::string& path : opened) {
    EXPECT_EQ(fs::canonical(path).parent_path(), temp) << path;
    EXPECT_LE(fs::path(path).filename().string().size(), 255u) << path;
  }
  // "../../x" and "/etc/x" both come down to "x": each keeps a copy of its own.
  EXPECT_EQ(opened[0], Scratch("x"));
  // The second name that comes down to "x" gets "(2)" rather than overwriting the first copy.
  EXPECT_EQ(opened[1], Scratch("x(2)"));
  EXPECT_EQ(ReadWholeFile(opened[0]), "../../x");
  EXPECT_EQ(ReadWholeFile(opened[1]), "/etc/x");
  const std::string out = SaveFolder();
  driver::ClickMenuItem(*harness_.window().save_attachment_item);
  std::set<std::string> saved;
  // Every entry must be a regular file, so no hostile name may create a subfolder inside the save
  // folder.
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
    saved.insert(entry.path().filename().string());
  }
  // Saved, the second "x" is kept out as existing.
  EXPECT_EQ(saved, (std::set<std::string>{"x", "b", "_CON", "附件", fs::path(opened[5]).filename().string()}));
  EXPECT_EQ(harness_.MessagesShown(), std::vector<std::string>{"该文件已经存在！"});
  // Each hostile file holds its own name, so a stray copy would show wherever it landed.
  const auto holds_own_name = [](const fs::path& path, const std::string& name) {
    return fs::is_regular_file(path) && ReadWholeFile(path) == name;
  };
  // These checks look one level above the harness folder, the harness folder itself, and "/etc",
  // where "../../x" and "/etc/x" would land if taken literally.
  EXPECT_FALSE(holds_own_name(harness_.folder().path().parent_path() / "x", "../../x"));
  EXPECT_FALSE(holds_own_name(harness_.folder().path() / "x", "../../x"));
  EXPECT_FALSE(holds_own_name("/etc/x", "/etc/x"));
}

// Names whose safe names coincide open as files of their own, each opened
// again as the same file, all inside the scratch folder.
TEST_F(AttachmentPane, CoincidingSafeNamesOpenAsSeparateFiles) {
  Select(3, {0, 1, 2, 3});
  driver::ClickMenuItem(*harness_.window().open_attachment_item);
  // All four names come down to "附件". They are numbered (2), (3) and (4) in row order after the
  // first.
  const std::vector<std::string> expected = {Scratch("附件"), Scratch("附件(2)"), Scratch("附件(3)"), Scratch("附件(4)")};
  EXPECT_EQ(CallTexts(Kind::OpenWith), expected);
  const char* const contents[] = {"..", ".", "/", "附件"};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ReadWholeFile(expected[i]), contents[i]) << expected[i];
  // Exactly four files exist, so no name wrote outside the scratch folder or over another copy.
  EXPECT_EQ(std::distance(fs::directory_iterator(harness_.Path("temp")), fs::directory_iterator()), 4);

  // Rows 2 and 0 open the same numbered paths as before. The launches follow row order, not the
  // order of selection.
  Select(3, {2, 0});
  driver::ClickMenuItem(*harness_.window().open_attachment_item);
  EXPECT_EQ(CallTexts(Kind::OpenWith), (std::vector<std::string>{expected[0], expected[2]}));
  EXPECT_TRUE(harness_.MessagesShown().empty());
}

// The desktop has no program for the file: the copy is written and the
// person told, naming it; the other rows are still opened.
TEST_F(AttachmentPane, OpeningWithoutAProgramSaysSo) {
  Select(1, {kA, kB});
  // Only the first launch reports failure, so the warning names the scratch copy of "a.txt" while
  // "b.bin" still opens.
  harness_.desktop().QueueLaunchResult(false);
  driver::ClickMenuItem(*harness_.window().open_attachment_item);
  EXPECT_EQ(CallTexts(Kind::OpenWith), (std::vector<std::string>{Scratch("a.txt"), Scratch("b.bin")}));
  const auto messages = harness_.desktop().CallsOf(Kind::Message);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "没有能打开该文件的程序：" + Scratch("a.txt"));
  EXPECT_EQ(messages[0].caption, "信息：");
  EXPECT_EQ(messages[0].icon, gui::MessageIcon::Warning);
  EXPECT_EQ(ReadWholeFile(Scratch("a.txt")), "AAA");
}

// Holds what one properties window showed: its title, its size and the label captions in
// kLabelNames order.
struct PropertiesShown {
  std::string title;
  int width = 0, height = 0;
  std::vector<std::string> captions;
};

// The first four labels show the attachment's values. The last three hold the fixed captions
// beside them.
const char* const kLabelNames[] = {"附件名标签", "附件类型标签", "附件大小标签", "编码方式标签",
                                   "标签4",      "标签5",        "标签6"};

// Records each properties window, then presses its cancel button.
std::vector<PropertiesShown>& RecordPropertiesWindows(std::vector<PropertiesShown>& shown) {
  // The hook runs for each modal window. "(missing)" takes the place of an absent label, so the
  // failure output shows which label was absent.
  gui::SetModalHook([&shown](gui::Window& window) {
    PropertiesShown s{window.Title(), window.Width(), window.Height(), {}};
    for (const char* name : kLabelNames) {
      auto* label = window.FindControl<gui::Label>(name);
      s.captions.push_back(label ? label->Caption() : "(missing)");
    }
    shown.push_back(s);
    driver::ClickButton(*window.FindControl<gui::Button>("取消按钮"));
    // Events are run so the cancel press can close the window before it is checked and before the
    // next row's window comes.
    driver::RunEventsFor(10);
    EXPECT_FALSE(window.IsOpen());
  });
  return shown;
}

TEST_F(AttachmentPane, PropertiesShowOneWindowPerSelectedRowInTurn) {
  Select(1, {kA, kB, kEmpty});
  std::vector<PropertiesShown> shown;
  RecordPropertiesWindows(shown);
  driver::ClickMenuItem(*harness_.window().attachment_properties_item);
  // "b.bin" was added with no type or encoding, so its window shows "application/octet-stream" and
  // "base64". Sizes are byte counts: 3, 2048 and 0.
  const std::vector<std::vector<std::string>> expected = {
      {"a.txt", "text/plain", "3", "quoted-printable", "附件类型：", "文件大小：", "编码方式："},
      {"b.bin", "application/octet-stream", "2048", "base64", "附件类型：", "文件大小：", "编码方式："},
      {"empty.dat", "application/x-empty", "0", "7bit", "附件类型：", "文件大小：", "编码方式："},
  };
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].title, "附件属性");
    EXPECT_EQ(shown[i].width, 306);
    EXPECT_EQ(shown[i].height, 196);
    EXPECT_EQ(shown[i].captions, expected[i]);
  }
  // The program state keeps the name of the last window shown, here the third row's.
  EXPECT_EQ(harness_.program().state.attachment_name_text, "empty.dat");
}

TEST_F(AttachmentPane, DoubleClickShowsPropertiesAndNeverOpens) {
  driver::ClickRow(*harness_.window().mail_list, 1);
  harness_.desktop().ClearCalls();
  std::vector<PropertiesShown> shown;
  RecordPropertiesWindows(shown);
  // The double-click must leave the desktop untouched, so no open or launch happens.
  driver::DoubleClickRow(List(), kB);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].captions[0], "b.bin");
  EXPECT_TRUE(harness_.desktop().Calls().empty());
}

// Places inside the group box at 0,32 are relative to it.
TEST_F(AttachmentPane, PropertiesWindowControlsAtDesignedPlaces) {
  Select(1, {kA});
  const struct {
    const char* name;
    int left, top, width, height;
  } controls[] = {
      {"附件名标签", 24, 8, 272, 24},    {"标签2", 285, 24, 16, 112},        {"分组框1", 0, 32, 304, 96},
      {"标签1", 0, 32, 16, 112},         {"标签4", 40, 44, 64, 32},          {"附件类型标签", 112, 44, 168, 32},
      {"标签5", 40, 67, 64, 32},         {"附件大小标签", 112, 67, 168, 32}, {"标签6", 40, 89, 64, 32},
      {"编码方式标签", 112, 89, 168, 32}, {"打开附件按钮", 48, 140, 64, 24},  {"保存附件按钮", 120, 140, 64, 24},
      {"取消按钮", 192, 140, 64, 24},
  };
  // The flag proves that the hook ran, so the checks inside it were not skipped.
  bool shown = false;
  gui::SetModalHook([&](gui::Window& window) {
    shown = true;
    for (const auto& c : controls) {
      auto* control = window.FindControl<gui::Control>(c.name);
      // A failed ASSERT inside the lambda returns only from the lambda. EXPECT_TRUE(shown) below
      // still runs.
      ASSERT_NE(control, nullptr) << c.name;
      EXPECT_EQ((std::array{control->Left(), control->Top(), control->Width(), control->Height()}),
                (std::array{c.left, c.top, c.width, c.height}))
          << c.name;
    }
    EXPECT_NE(window.FindControl<gui::GroupBox>("分组框1"), nullptr);
  });
  driver::ClickMenuItem(*harness_.window().attachment_properties_item);
  EXPECT_TRUE(shown);
}

TEST_F(AttachmentPane, PropertiesButtonsOpenAndSaveTheNamedAttachment) {
  // The row is m1's "shared.txt", yet the buttons act on the earliest record with that name, m0's.
  // That is why both the open and the save give "from m0".
  Select(1, {kShared});
  const std::string out = SaveFolder();
  WriteWholeFile(out + "/shared.txt", "keep");
  bool stayed_open = false;
  gui::SetModalHook([&](gui::Window& window) {
    driver::ClickButton(*window.FindControl<gui::Button>("打开附件按钮"));
    // This uses the folder queued by SaveFolder. The file exists there, so it is kept and one
    // warning is shown.
    driver::ClickButton(*window.FindControl<gui::Button>("保存附件按钮"));  // exists: kept
    harness_.desktop().QueueFileAnswer(std::nullopt);
    driver::ClickButton(*window.FindControl<gui::Button>("保存附件按钮"));  // cancelled
    fs::remove(out + "/shared.txt");
    harness_.desktop().QueueFileAnswer(out);
    driver::ClickButton(*window.FindControl<gui::Button>("保存附件按钮"));
    driver::RunEventsFor(10);
    // None of the buttons closes the properties window.
    stayed_open = window.IsOpen();
  });
  driver::ClickMenuItem(*harness_.window().attachment_properties_item);
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(CallTexts(Kind::OpenWith), std::vector<std::string>{Scratch("shared.txt")});
  EXPECT_EQ(ReadWholeFile(Scratch("shared.txt")), "from m0");
  EXPECT_EQ(CallTexts(Kind::Folder), std::vector<std::string>(3, "请选择保存路径"));
  EXPECT_EQ(harness_.MessagesShown(), std::vector<std::string>{"该文件已经存在！"});
  EXPECT_EQ(ReadWholeFile(out + "/shared.txt"), "from m0");
}

TEST_F(AttachmentPane, PopupEnablesRowCommandsOnlyWithASelectedRow) {
  const struct {
    const char* what;
    int mail_row;  // -1: no mail shown, the list is empty
    int clicked;   // -1: the empty area below the rows
    bool enabled;
  } cases[] = {
      {"empty list", -1, -1, false},
      {"rows, none selected", 1, -1, false},
      {"a row", 1, kB, true},
  };
  core::MainWindow& w = harness_.window();
  for (const auto& c : cases) {
    // With mail_row -1 no mail is shown. The list is empty only because that case runs first.
    if (c.mail_row >= 0) driver::ClickRow(*w.mail_list, c.mail_row);
    List().ClearSelection();
    for (gui::MenuItem* item : {w.open_attachment_item, w.save_attachment_item, w.attachment_properties_item})
      item->SetEnabled(!c.enabled);
    // Select-all starts disabled and must still be disabled after the popup, whatever the
    // selection.
    w.select_all_attachments_item->SetEnabled(false);
    driver::RightClickRow(List(), c.clicked);
    EXPECT_TRUE(w.attachment_popup_menu->IsPoppedUp()) << c.what;
    w.attachment_popup_menu->ClosePopup();
    EXPECT_EQ(w.open_attachment_item->IsEnabled(), c.enabled) << c.what;
    EXPECT_EQ(w.save_attachment_item->IsEnabled(), c.enabled) << c.what;
    EXPECT_EQ(w.attachment_properties_item->IsEnabled(), c.enabled) << c.what;
    EXPECT_FALSE(w.select_all_attachments_item->IsEnabled()) << c.what;
  }
}

TEST_F(AttachmentPane, FocusOrPressMakesSelectAllActOnTheAttachmentList) {
  driver::ClickRow(*harness_.window().mail_list, 1);
  core::ProgramState& state = harness_.program().state;
  // Clearing the name shows that the focus change alone sets it.
  state.focused_list_name.clear();
  driver::GiveFocus(List());
  EXPECT_EQ(state.focused_list_name, "超级列表框2");
  // Setting the other list's name shows that a press on a row resets it even without a change of
  // focus.
  state.focused_list_name = "超级列表框1";
  driver::ClickRow(List(), kA);  // the list keeps the focus: the press alone counts
  EXPECT_EQ(state.focused_list_name, "超级列表框2");
  List().SelectRow(kB);
  driver::ClickMenuItem(*harness_.window().select_all_attachments_item);
  EXPECT_EQ(List().SelectedRows().size(), static_cast<size_t>(List().RowCount()));
}

}  // namespace
}  // namespace vostrel::test
