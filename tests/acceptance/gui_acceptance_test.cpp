// The built program in its own folder on a private X display with a window
// manager and a notification area, driven by real mouse and key events as a
// person drives it. What it shows is read from the screen: which windows are
// open, their frames, and their pixels.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/acceptance/x_session.h"
#include "tests/support/program_harness.h"

namespace vostrel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWindowTimeoutMs = 30000;  // a sanitizer build starts slowly
constexpr int kMenuTimeoutMs = 3000;

// Places inside the main window: the mail list begins 5 pixels below the
// tool bar, under the menu bar, with its header and rows, and the folder
// tree's five folders leave its lower part empty.
constexpr int kMailListRowsX = 336, kMailListRowsY = 140;  // the subject column, a few rows down
constexpr int kEmptyTreeX = 60, kEmptyTreeY = 330;
constexpr int kFileMenuX = 15, kFileMenuY = 10;

class GuiAcceptance : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::string> missing = XSession::MissingTools();
    if (!missing.empty()) {
      std::string names;
      for (const std::string& tool : missing) names += " " + tool;
      // Under CI a missing tool is a failure, never a silent pass.
      if (std::getenv("CI") != nullptr) FAIL() << "missing:" << names << " (scripts/install-deps test)";
      GTEST_SKIP() << "missing:" << names << " (scripts/install-deps test)";
    }
    session_ = std::make_unique<XSession>();
    ASSERT_EQ(session_->Error(), "");
  }

  void TearDown() override {
    program_.Stop();
    if (HasFailure()) std::cerr << "program output:\n" << ReadWholeFile(harness_.Path("program.log")) << "\n";
  }

  XSession& x() { return *session_; }

  // Copies the program into the prepared folder (it keeps its stores beside
  // itself) and starts it on the session's display.
  void StartProgram() {
    const fs::path program = harness_.folder().path() / "vostrel";
    fs::copy_file(VOSTREL_PROGRAM, program);
    ASSERT_TRUE(program_.Start({program.string()}, harness_.Path("program.log"), -1,
                               {"QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS", "QT_SCALE_FACTOR"}));
    ASSERT_TRUE(WaitUntil([this] { return !MainWindowId().empty(); }, kWindowTimeoutMs)) << "no main window";
    main_window_ = MainWindowId();
    ASSERT_TRUE(WaitUntil([this] { return x().Geometry(main_window_).height > 0; }, kWindowTimeoutMs));
    Pause(500);  // the start-up lists the folder and sets the tray icon after the window shows
  }

  std::string MainWindowId() {
    const std::string ids = x().XDo("search --onlyvisible --name '^Vostrel-'");
    return ids.substr(0, ids.find('\n'));
  }

  // A point of the main window, relative to its inside.
  void ClickAt(int x_in_window, int y_in_window, int button = 1) {
    const Rect inside = x().Geometry(main_window_);
    x().XDo("mousemove " + std::to_string(inside.x + x_in_window) + " " + std::to_string(inside.y + y_in_window) +
            " click " + std::to_string(button));
  }
  void Key(const std::string& keys) { x().XDo("key --delay 60 " + keys); }
  void MouseAway() { x().XDo("mousemove 600 740"); }

  std::vector<std::string> OpenMenus() {
    std::vector<std::string> menus;
    for (const std::string& window : x().VisibleWindows("vostrel"))
      if (x().IsPopup(window)) menus.push_back(window);
    return menus;
  }
  bool MenuOpens() {
    return WaitUntil([this] { return !OpenMenus().empty(); }, kMenuTimeoutMs);
  }
  bool MenuCloses() {
    return WaitUntil([this] { return OpenMenus().empty(); }, kMenuTimeoutMs);
  }

  // The program's windows other than the main window and its menus.
  std::vector<std::string> OtherWindows() {
    std::vector<std::string> windows;
    for (const std::string& window : x().VisibleWindows("vostrel"))
      if (window != main_window_ && !x().IsPopup(window)) windows.push_back(window);
    return windows;
  }
  // A command chosen may open its window (reply opens the compose window):
  // it is closed as a person closes it, with the window manager's Alt+F4.
  void CloseWindowsOpenedSince(const std::vector<std::string>& before) {
    const auto opened_since = [&] {
      std::vector<std::string> opened;
      for (const std::string& window : OtherWindows())
        if (std::find(before.begin(), before.end(), window) == before.end()) opened.push_back(window);
      return opened;
    };
    Pause(400);
    for (const std::string& window : opened_since()) x().XDo("windowactivate --sync " + window + " key alt+F4");
    WaitUntil([&] { return opened_since().empty(); }, kMenuTimeoutMs);
  }

  // An enabled item runs when its accelerator key is pressed in the open menu,
  // which then closes; a disabled one does nothing and the menu stays open.
  bool Chosen(const std::string& accelerator) {
    const std::vector<std::string> before = OtherWindows();
    Key(accelerator);
    const bool closed = MenuCloses();
    if (closed) CloseWindowsOpenedSince(before);
    return closed;
  }
  bool ChosenFromFileMenuAndOn(int menus_right, const std::string& accelerator) {
    ClickAt(kFileMenuX, kFileMenuY);
    if (!MenuOpens()) return false;
    for (int i = 0; i < menus_right; ++i) Key("Right");
    return Chosen(accelerator);
  }
  bool ChosenFromMailPopup(const std::string& accelerator) {
    ClickAt(kMailListRowsX, kMailListRowsY, 3);
    if (!MenuOpens()) return false;
    return Chosen(accelerator);
  }

  ProgramHarness harness_;  // only prepares the folder; the program runs as its own process
  std::unique_ptr<XSession> session_;
  ChildProcess program_;
  std::string main_window_;
};

TEST_F(GuiAcceptance, MenusOpenedWithTheMouseKeepTheMailCommandsOfTheFocusedList) {
  std::vector<TestMail> mails;
  for (int i = 0; i < 8; ++i)
    mails.push_back({.id = "m" + std::to_string(i), .sender_name = "发件人", .subject = "主题", .text = "正文"});
  harness_.AddMails(mails);
  StartProgram();

  // The focus arrives before the click selects a row, so it leaves and comes
  // back for the list to hold it with a row selected.
  ClickAt(kMailListRowsX, kMailListRowsY);
  Key("Tab shift+Tab");
  EXPECT_TRUE(ChosenFromMailPopup("r")) << "回复邮件 is disabled in the mail list's pop-up";
  EXPECT_TRUE(ChosenFromMailPopup("s")) << "原始信息 is disabled in the mail list's pop-up";

  const struct {
    int menus_right;
    const char* accelerator;
    const char* item;
  } focus_rule_items[] = {{1, "a", "编辑 > 选择全部"}, {1, "d", "编辑 > 删除"}, {3, "r", "邮件 > 回复邮件"},
                          {3, "s", "邮件 > 原始信息"}, {3, "d", "邮件 > 删除"}};
  for (const auto& item : focus_rule_items)
    EXPECT_TRUE(ChosenFromFileMenuAndOn(item.menus_right, item.accelerator)) << item.item << " is disabled";

  // A real change of focus to another control still disables them.
  ClickAt(kEmptyTreeX, kEmptyTreeY);
  EXPECT_FALSE(ChosenFromFileMenuAndOn(3, "s")) << "原始信息 stays enabled after the tree took the focus";
  Key("Escape");
  EXPECT_TRUE(MenuCloses());
}

TEST_F(GuiAcceptance, DoubleClickOnTheTrayIconLeavesTheFileMenuOpen) {
  StartProgram();
  const Rect tray = x().TrayArea();
  ASSERT_GT(tray.width, 0);
  const std::string icon = std::to_string(tray.x + tray.width / 2) + " " + std::to_string(tray.y + tray.height / 2);
  x().XDo("mousemove " + icon + " click --repeat 2 --delay 120 1");
  Pause(800);
  ASSERT_EQ(OpenMenus().size(), 1u) << "the tray menu is not open after a double click";
  Key("x");  // "退出(&X)" of the file menu
  EXPECT_TRUE(WaitUntil([this] { return program_.HasExited(); }, kWindowTimeoutMs)) << "not the file menu";
}

TEST_F(GuiAcceptance, WindowStartsAtItsDesignedSizeWithTheLayoutAResizeGives) {
  harness_.AddMails(
      {{.id = "a", .sender_name = "发件人", .subject = "邮件主题", .date = ToDateTime({2013, 12, 24, 10, 55, 0})}});
  StartProgram();
  const Rect inside = x().Geometry(main_window_);
  const std::vector<int> frame = x().FrameExtents(main_window_);
  ASSERT_EQ(frame.size(), 4u);
  EXPECT_EQ(inside.width + frame[0] + frame[1], 800);
  EXPECT_EQ(inside.height + frame[2] + frame[3], 600);

  MouseAway();
  Pause(300);
  const Picture at_start = x().Grab(main_window_);
  const auto resize_to = [&](int width, int height) {
    x().XDo("windowsize " + main_window_ + " " + std::to_string(width) + " " + std::to_string(height));
    return WaitUntil([&] { return x().Geometry(main_window_).width == width; }, kMenuTimeoutMs);
  };
  ASSERT_TRUE(resize_to(inside.width + 60, inside.height + 40));
  ASSERT_TRUE(resize_to(inside.width, inside.height));
  Pause(500);
  const Picture after_resize = x().Grab(main_window_);

  ASSERT_EQ(at_start.width, inside.width);
  ASSERT_EQ(after_resize.width, at_start.width);
  ASSERT_EQ(after_resize.height, at_start.height);
  int differing_rows = 0;
  for (int y = 0; y < at_start.height; ++y) {
    for (int x_at = 0; x_at < at_start.width; ++x_at) {
      const size_t at = static_cast<size_t>(y) * at_start.width + x_at;
      if (at_start.pixels[at] != after_resize.pixels[at]) {
        ++differing_rows;
        break;
      }
    }
  }
  EXPECT_EQ(differing_rows, 0) << "rows of the window that a resize changed";
}

}  // namespace
}  // namespace vostrel::test
