// The built program in its own folder on a private X display with a window
// manager and a notification area, driven by real mouse and key events as a
// person drives it. What it shows is read from the screen: which windows are
// open, their frames, and their pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/mail_record.h"
#include "platform/os/local_time.h"
#include "platform/text/encoding.h"
#include "core/store_schemas.h"
#include "platform/smtp/smtp_client.h"
#include "tests/acceptance/x_session.h"
#include "tests/compose/send_test_support.h"
#include "tests/platform/net/test_certificates.h"
#include "tests/platform/pop3/dovecot_server.h"
#include "tests/receive/mail_fixtures.h"
#include "tests/support/program_harness.h"
#include "tests/support/real_server.h"
#include "tests/support/scripted_server.h"
#include "tests/support/smtp_server.h"
#include "tools/store_files.h"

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
// The seven tool buttons, equally wide, and the first folders of the tree.
constexpr int kToolButtonsX = 20, kToolButtonStep = 41, kToolButtonsY = 46;
constexpr int kInboxX = 87, kInboxY = 103, kOutboxY = 121;
constexpr int kFirstRowY = 106, kRowStep = 15, kDeletedFolderY = 139;
constexpr int kDemoWholeRows = 8;  // rows the mail list shows whole at the program's first size
// Inside the compose window: its boxes and buttons at their designed places.
constexpr int kToX = 214, kToY = 20, kSubjectY = 104, kBodyX = 233, kBodyY = 188;
// The status bar's text pane along the bottom of the main window, short of
// the second pane; its text is dark on a light ground.
constexpr int kStatusBarHeight = 18, kStatusPaneWidth = 540;
constexpr int kReceiveButton = 0, kSendQueueButton = 1, kNewMailButton = 2;
constexpr int kSendButtonX = 420, kSendButtonY = 36, kSaveButtonY = 72, kAttachButtonX = 420, kAttachButtonY = 108;
constexpr const char* kCertificateQuestion = "服务器证书";

// The pixels of the status bar's text pane, row by row.
std::vector<uint32_t> StatusPane(const Picture& picture) {
  std::vector<uint32_t> pane;
  for (int y = std::max(0, picture.height - kStatusBarHeight); y < picture.height; ++y)
    for (int x = 0; x < std::min(kStatusPaneWidth, picture.width); ++x)
      pane.push_back(picture.pixels[static_cast<size_t>(y) * picture.width + x]);
  return pane;
}

// How far right the text of the status bar's pane reaches: its last column
// with a dark pixel, -1 when the pane is blank.
int StatusTextEnd(const Picture& picture) {
  const std::vector<uint32_t> pane = StatusPane(picture);
  const int width = std::min(kStatusPaneWidth, picture.width);
  int end = -1;
  for (size_t at = 0; at < pane.size(); ++at) {
    const uint32_t p = pane[at];
    const int brightness = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
    if (brightness < 100) end = std::max(end, static_cast<int>(at % width));
  }
  return end;
}

bool Asked(const ScriptedServer& server, const std::string& line) {
  const std::vector<std::string> received = server.received();
  return std::find(received.begin(), received.end(), line) != received.end();
}

// Mail in a mailbox the POP3 server serves, whatever it has handed out already.
size_t MailsInMaildir(const std::string& maildir) {
  size_t count = 0;
  for (const char* part : {"/new", "/cur"}) {
    std::error_code none;
    for (auto it = fs::directory_iterator(maildir + part, none); it != fs::directory_iterator(); ++it) ++count;
  }
  return count;
}

std::string Listing(const std::vector<std::string>& lines) {
  std::string reply = "+OK\r\n";
  for (const std::string& line : lines) reply += line + "\r\n";
  return reply + ".\r\n";
}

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
    LaunchProgram(program.string(), {});
  }

  // The program as built, in a folder the environment names as the installed launcher does.
  void StartProgramIn(const std::string& folder) { LaunchProgram(VOSTREL_PROGRAM, {"VOSTREL_FOLDER=" + folder}); }

  void LaunchProgram(const std::string& program, std::vector<std::string> environment) {
    environment.insert(environment.end(), {"QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS", "QT_SCALE_FACTOR"});
    ASSERT_TRUE(program_.Start({program}, harness_.Path("program.log"), -1, environment));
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

  // Places are inside the window named; a click lands there.
  void ClickIn(const std::string& window, int x_in_window, int y_in_window) {
    const Rect inside = x().Geometry(window);
    x().XDo("mousemove " + std::to_string(inside.x + x_in_window) + " " + std::to_string(inside.y + y_in_window) +
            " click 1");
  }
  void ClickToolButton(int index) { ClickAt(kToolButtonsX + index * kToolButtonStep, kToolButtonsY); }

  // Chinese cannot be typed as keys: it goes in through the clipboard.
  void Paste(const std::string& text) {
    const std::string file = harness_.Path("clipboard.txt");
    WriteWholeFile(file, text);
    x().Run("xclip -selection clipboard -i " + file + " >/dev/null");
    Key("ctrl+v");
  }
  void Type(const std::string& ascii) { x().XDo("type --delay 30 '" + ascii + "'"); }

  // The program's top-level window of that title, once it is shown.
  std::string WindowNamed(const std::string& title) {
    std::string id;
    WaitUntil(
        [&] {
          const std::string ids = x().XDo("search --onlyvisible --name '^" + title + "$'");
          id = ids.substr(0, ids.find('\n'));
          return !id.empty();
        },
        kWindowTimeoutMs);
    return id;
  }
  // Opens the reply to the mail in the first row, the cursor at the start of
  // its text; the window's id, or empty when none came.
  std::string ReplyToFirstRow() {
    ClickAt(kMailListRowsX, kFirstRowY);
    ClickToolButton(3);
    const std::string reply = WindowNamed("写邮件");
    if (reply.empty()) return reply;
    ClickIn(reply, kBodyX, kBodyY);
    Key("ctrl+Home");
    return reply;
  }
  bool WindowGone(const std::string& title) {
    return WaitUntil([&] { return x().XDo("search --onlyvisible --name '^" + title + "$'").empty(); },
                     kWindowTimeoutMs);
  }
  // The box that ends a receive run, answered as a person answers it.
  bool ReceiveAndConfirm() {
    ClickToolButton(kReceiveButton);
    return ConfirmReceiveFinished();
  }
  bool ConfirmReceiveFinished() {
    const std::string box = WindowNamed("接受完成");
    if (box.empty()) return false;
    x().XDo("windowactivate --sync " + box + " key Return");
    return WindowGone("接受完成");
  }
  // Which of the boxes of these titles shows first; empty when none comes.
  std::string FirstBoxShown(const std::vector<std::string>& titles) {
    std::string shown;
    WaitUntil(
        [&] {
          for (const std::string& title : titles)
            if (!x().XDo("search --onlyvisible --name '^" + title + "$'").empty()) shown = title;
          return !shown.empty();
        },
        kWindowTimeoutMs);
    return shown;
  }
  // The question about a server's certificate, recorded and answered yes:
  // its default button, so Return.
  bool TrustCertificateAsked(const std::string& screenshot) {
    const std::string box = WindowNamed(kCertificateQuestion);
    if (box.empty()) return false;
    Screenshot(box, screenshot);
    x().XDo("windowactivate --sync " + box + " key Return");
    return WindowGone(kCertificateQuestion);
  }
  // For the record of a walk-through: set VOSTREL_SCREENSHOTS to a folder.
  void Screenshot(const std::string& window, const std::string& name) {
    const char* folder = std::getenv("VOSTREL_SCREENSHOTS");
    if (folder == nullptr) return;
    Pause(300);
    x().Run("import -window " + window + " " + std::string(folder) + "/" + name + ".png");
  }
  // The first window of the program opened since `before` was taken.
  std::string NewWindowSince(const std::vector<std::string>& before) {
    std::string found;
    WaitUntil(
        [&] {
          for (const std::string& window : OtherWindows())
            if (std::find(before.begin(), before.end(), window) == before.end()) found = window;
          return !found.empty();
        },
        kWindowTimeoutMs);
    return found;
  }
  // A file dialog opened since `before`: the path goes into its name box.
  bool ChooseFile(const std::vector<std::string>& before, const std::string& path, bool chinese = false) {
    const std::string dialog = NewWindowSince(before);
    if (dialog.empty()) return false;
    x().XDo("windowactivate --sync " + dialog);
    Pause(400);  // the dialog fills its views before its name box takes keys
    if (chinese) Paste(path);
    else Type(path);
    Key("Return");
    return WaitUntil([&] { return x().Run("xwininfo -id " + dialog).find("IsViewable") == std::string::npos; },
                     kWindowTimeoutMs);
  }
  // "附件" of the compose window and its file dialog.
  bool AttachFile(const std::string& compose, const std::string& path, bool chinese) {
    const std::vector<std::string> before = OtherWindows();
    ClickIn(compose, kAttachButtonX, kAttachButtonY);
    return ChooseFile(before, path, chinese);
  }

  // What a network wait that does not end must leave working: hidden and
  // shown again, the window paints itself as it was; a tool button opens
  // nothing; and 退出 of the file menu, opened with the mouse or with Alt+F,
  // ends the program at once. Returns the window as it showed while it waited.
  enum class MenuBy { kMouse, kKeys };
  Picture CheckWindowWhileStalled(MenuBy menu_by) {
    x().XDo("windowactivate --sync " + main_window_);
    MouseAway();
    Pause(800);
    const Picture waiting = x().Grab(main_window_);
    EXPECT_GE(StatusTextEnd(waiting), 0) << "the status bar is blank";
    x().XDo("windowminimize --sync " + main_window_);
    x().XDo("windowactivate --sync " + main_window_);
    MouseAway();
    Pause(800);
    const Picture shown_again = x().Grab(main_window_);
    EXPECT_TRUE(shown_again.pixels == waiting.pixels) << "the window did not paint itself again";

    const std::vector<std::string> before = OtherWindows();
    ClickToolButton(kNewMailButton);
    Pause(1500);
    EXPECT_EQ(OtherWindows(), before) << "a tool button ran its command";

    const auto start = std::chrono::steady_clock::now();
    if (menu_by == MenuBy::kMouse)
      ClickAt(kFileMenuX, kFileMenuY);
    else
      Key("alt+f");
    EXPECT_TRUE(MenuOpens()) << "the file menu did not open";
    Key("x");  // 退出(&X)
    EXPECT_TRUE(WaitUntil([this] { return program_.HasExited(); }, 10000)) << "退出 did not end the program";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    return waiting;
  }

  // The mail records the program left in its mail store, in store order.
  std::vector<core::MailRecord> StoredMails() { return StoredMailsIn(harness_.folder().path().string()); }
  std::vector<core::MailRecord> StoredMailsIn(const std::string& folder) {
    std::vector<core::MailRecord> mails;
    core::StoreSet stores;
    if (!stores.OpenStore(folder + "/data.edb", core::kMailAlias)) return mails;
    stores.SelectStore(core::kMailAlias);
    for (stores.GoToFirstRecord(); stores.CurrentRecord() < stores.RecordCount(); stores.SkipRecord())
      mails.push_back(core::ReadCurrentMail(stores));
    return mails;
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

// A person writes a new mail with a Chinese subject, text and two files,
// saves it, replies to a received mail and sends the reply at once, sends the
// outbox with tool button 1 to an SMTP server delivering into the mailbox
// Dovecot serves, receives both back, and reads them intact.
TEST_F(GuiAcceptance, WriteSaveReplySendAndReceiveBack) {
  DovecotServer dovecot;
  SmtpServer smtp;
  VOSTREL_REQUIRE_INSTALLED(DovecotServer::IsInstalled() && SmtpServer::IsInstalled(), "dovecot-pop3d, aiosmtpd");
  ASSERT_TRUE(dovecot.Start());
  smtp.DeliverInto(dovecot.maildir());
  smtp.SetLogin(dovecot.user(), dovecot.password());  // one account logs in to both
  ASSERT_TRUE(smtp.Start());
  ASSERT_TRUE(dovecot.AddMessage(PlainMail("来自朋友的信", "你好，周末见。")));
  std::string error;
  ASSERT_TRUE(tools::WriteAccount(harness_.folder().path().string(),
                                  {dovecot.address(), smtp.address(), dovecot.user(), dovecot.password(),
                                   "xm@example.cn"},
                                  error))
      << error;
  const std::string notes = harness_.Path("notes.txt"), report = harness_.Path("季度报告.txt");
  WriteWholeFile(notes, "plain notes\r\n");
  WriteWholeFile(report, "报告内容 report body");
  StartProgram();

  ASSERT_TRUE(ReceiveAndConfirm()) << "the first receive did not end";
  Screenshot(main_window_, "write-1-received");

  // A new mail with two files, saved to the outbox.
  ClickToolButton(2);
  const std::string compose = WindowNamed("写邮件");
  ASSERT_FALSE(compose.empty()) << "no compose window";
  ClickIn(compose, kToX, kToY);
  Type("friend@example.cn");
  ClickIn(compose, kToX, kSubjectY);
  Paste("季度报告");
  ClickIn(compose, kBodyX, kBodyY);
  Paste("请查收附件。镕祎");
  ASSERT_TRUE(AttachFile(compose, notes, false));
  ASSERT_TRUE(AttachFile(compose, report, true));
  Screenshot(compose, "write-2-new-mail");
  ClickIn(compose, kSendButtonX, kSaveButtonY);
  Pause(1000);
  x().XDo("windowactivate --sync " + compose + " key alt+F4");
  ASSERT_TRUE(WindowGone("写邮件"));
  ClickAt(kInboxX + 20, kOutboxY);
  Screenshot(main_window_, "write-3-outbox");

  // A reply to the received mail, sent at once.
  ClickAt(kInboxX, kInboxY);
  Pause(500);
  const std::string reply = ReplyToFirstRow();
  ASSERT_FALSE(reply.empty()) << "no reply window";
  Paste("好的，周末见！");
  Screenshot(reply, "write-4-reply");
  const auto mails_in_mailbox = [&dovecot] { return MailsInMaildir(dovecot.maildir()); };
  ClickIn(reply, kSendButtonX, kSendButtonY);
  ASSERT_TRUE(WaitUntil([&] { return mails_in_mailbox() == 2; }, kWindowTimeoutMs)) << "the reply did not arrive";
  Pause(500);
  Screenshot(main_window_, "write-5-reply-sent");
  x().XDo("windowactivate --sync " + reply + " key alt+F4");
  ASSERT_TRUE(WindowGone("写邮件"));

  // The outbox goes, and both mails come back.
  ClickToolButton(1);
  ASSERT_TRUE(WaitUntil([&] { return mails_in_mailbox() == 3; }, kWindowTimeoutMs)) << "the outbox did not arrive";
  Pause(1000);  // the sent folder is listed again after the last mail
  Screenshot(main_window_, "write-6-outbox-sent");
  ASSERT_TRUE(ReceiveAndConfirm()) << "the second receive did not end";
  ClickAt(kMailListRowsX, kFirstRowY + 2 * kRowStep);
  Screenshot(main_window_, "write-7-read-back");
  x().XDo("windowactivate --sync " + main_window_ + " key alt+F4");
  ASSERT_TRUE(WaitUntil([this] { return program_.HasExited(); }, kWindowTimeoutMs));

  // What the program stored, read once it has let go of its stores.
  core::StoreSet stores;
  ASSERT_TRUE(stores.OpenStore(harness_.Path("data.edb"), core::kMailAlias));
  ASSERT_TRUE(stores.OpenStore(harness_.Path("fujian.edb"), core::kAttachmentAlias));
  std::vector<core::MailRecord> received, queued;
  stores.SelectStore(core::kMailAlias);
  for (stores.GoToFirstRecord(); stores.CurrentRecord() < stores.RecordCount(); stores.SkipRecord()) {
    core::MailRecord mail = core::ReadCurrentMail(stores);
    (mail.status == core::kReceivedStatus ? received : queued).push_back(mail);
  }
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].status, core::kSentStatus);
  ASSERT_EQ(received.size(), 3u);
  const auto with_subject = [&](const std::string& subject) {
    const auto found = std::find_if(received.begin(), received.end(),
                                    [&](const core::MailRecord& mail) { return mail.subject == subject; });
    return found == received.end() ? core::MailRecord{} : *found;
  };
  const core::MailRecord answer = with_subject("Re:  来自朋友的信");
  EXPECT_EQ(answer.plain_text.rfind("好的，周末见！", 0), 0u) << answer.plain_text;
  const core::MailRecord report_mail = with_subject("季度报告");
  EXPECT_EQ(report_mail.plain_text, "请查收附件。镕祎");
  EXPECT_EQ(report_mail.sender_address, "xm@example.cn");
  std::vector<std::pair<std::string, std::string>> files;
  stores.SelectStore(core::kAttachmentAlias);
  for (stores.GoToFirstRecord(); stores.CurrentRecord() < stores.RecordCount(); stores.SkipRecord()) {
    const core::AttachmentRecord file = core::ReadCurrentAttachment(stores);
    if (file.mail_id == report_mail.id) files.emplace_back(file.file_name, file.data);
  }
  EXPECT_EQ(files, (std::vector<std::pair<std::string, std::string>>{{"notes.txt", "plain notes\r\n"},
                                                                     {"季度报告.txt", "报告内容 report body"}}));
}

// A person deletes a received mail twice (to the deleted folder, then gone
// with its attachments), finds mails by a Chinese subject prefix and by a date
// range, exports a Chinese mail as text, and shows and saves a raw source.
TEST_F(GuiAcceptance, DeleteFindExportAndShowTheRawSource) {
  const DateTime today = os::LocalNow();
  const std::string raw = "From: shop@example.cn\r\nSubject: ad\r\n\r\n" + text::Utf8ToGbk("广告正文，八位编码");
  harness_.AddMails({{.id = "ad", .sender_name = "商店", .subject = "旧的广告", .date = ToDateTime({2013, 5, 6, 9, 0, 0}),
                      .text = "广告", .attachment_count = 1, .size = 100, .raw = raw},
                     {.id = "m1", .sender_name = "王经理", .subject = "季度会议通知", .date = today, .text = "周五开会。",
                      .size = 200, .raw = raw},
                     {.id = "m2", .sender_name = "小李", .subject = "季度报告草稿", .date = today, .text = "草稿见附件。",
                      .size = 300, .raw = raw}});
  harness_.AddAttachments({{.mail_id = "ad", .file_name = "广告.pdf", .data = "pdf bytes"}});
  StartProgram();
  Screenshot(main_window_, "manage-1-inbox");

  // Delete twice.
  ClickAt(kMailListRowsX, kFirstRowY);
  ClickToolButton(4);
  Pause(800);
  ClickAt(kInboxX + 10, kDeletedFolderY);
  Pause(800);
  Screenshot(main_window_, "manage-2-in-deleted-folder");
  ClickAt(kMailListRowsX, kFirstRowY);
  ClickToolButton(4);
  Pause(800);
  Screenshot(main_window_, "manage-3-deleted-for-good");
  ClickAt(kInboxX, kInboxY);
  Pause(800);

  // Find by a Chinese subject prefix, then by the date range of today.
  ClickToolButton(5);
  std::string find = WindowNamed("查找邮件...");
  ASSERT_FALSE(find.empty()) << "no find window";
  ClickIn(find, 261, 56);
  Paste("季度");
  ClickIn(find, 176, 139);
  Pause(800);
  Screenshot(find, "manage-4-found-by-subject");
  x().XDo("windowactivate --sync " + find + " key alt+F4");
  ASSERT_TRUE(WindowGone("查找邮件..."));
  ClickToolButton(5);
  find = WindowNamed("查找邮件...");
  ClickIn(find, 26, 100);
  ClickIn(find, 218, 100);
  ClickIn(find, 176, 139);
  Pause(800);
  Screenshot(find, "manage-5-found-by-date");
  x().XDo("windowactivate --sync " + find + " key alt+F4");
  ASSERT_TRUE(WindowGone("查找邮件..."));

  // Export the first mail of the inbox as text, then its raw source.
  const std::string exported = harness_.Path("meeting.txt"), saved_raw = harness_.Path("raw.txt");
  ClickAt(kMailListRowsX, kFirstRowY);
  std::vector<std::string> before = OtherWindows();
  Key("ctrl+s");
  ASSERT_TRUE(ChooseFile(before, exported)) << "the export's save dialog";
  Key("ctrl+i");
  const std::string raw_window = WindowNamed("原始信息");
  ASSERT_FALSE(raw_window.empty()) << "no raw-message window";
  Screenshot(raw_window, "manage-6-raw-source");
  before = OtherWindows();
  ClickIn(raw_window, 152, 364);
  ASSERT_TRUE(ChooseFile(before, saved_raw)) << "the raw source's save dialog";
  const std::string box = WindowNamed("信息：");
  ASSERT_FALSE(box.empty()) << "no message after saving the raw source";
  x().XDo("windowactivate --sync " + box + " key Return");
  x().XDo("windowactivate --sync " + raw_window + " key alt+F4");
  ASSERT_TRUE(WindowGone("原始信息"));
  x().XDo("windowactivate --sync " + main_window_ + " key alt+F4");
  ASSERT_TRUE(WaitUntil([this] { return program_.HasExited(); }, kWindowTimeoutMs));

  const std::string text = ReadWholeFile(exported);
  EXPECT_NE(text.find(text::Utf8ToGbk("季度会议通知")), std::string::npos) << "not the exported mail";
  EXPECT_NE(text.find(text::Utf8ToGbk("周五开会。")), std::string::npos);
  EXPECT_EQ(ReadWholeFile(saved_raw), raw);
  core::StoreSet stores;
  ASSERT_TRUE(stores.OpenStore(harness_.Path("data.edb"), core::kMailAlias));
  ASSERT_TRUE(stores.OpenStore(harness_.Path("fujian.edb"), core::kAttachmentAlias));
  stores.SelectStore(core::kMailAlias);
  stores.GoToFirstRecord();
  EXPECT_FALSE(stores.FindText(core::kMailId, "ad")) << "the deleted mail is still stored";
  EXPECT_EQ(stores.RecordCount(), 2);
  stores.SelectStore(core::kAttachmentAlias);
  EXPECT_EQ(stores.RecordCount(), 0) << "its attachment is still stored";
}

// The try-it mode as a newcomer meets it: the demo's own servers and folder,
// the program started there. The samples arrive and each reads without an
// error, and a reply sent from the compose window comes back on the next receive.
TEST_F(GuiAcceptance, DemoReceiveReadEachReplyAndReceiveItBack) {
  VOSTREL_REQUIRE_INSTALLED(DovecotServer::IsInstalled() && SmtpServer::IsInstalled(), "dovecot-pop3d, aiosmtpd");
  const std::string folder = harness_.Path("demo"), log = harness_.Path("demo.log");
  ChildProcess demo;  // stopped as it goes, whatever happened, and the servers with it
  ASSERT_TRUE(demo.Start({"/usr/bin/python3", VOSTREL_SOURCE_DIR "/scripts/demo/demo.py", "--tool", VOSTREL_STORE,
                          "--folder", folder},
                         log));
  const auto ready = [&] { return ReadWholeFile(log).find("\nready\n") != std::string::npos; };
  ASSERT_TRUE(WaitUntil([&] { return ready() || demo.HasExited(); }, kWindowTimeoutMs) && ready()) << ReadWholeFile(log);
  const std::string printed = ReadWholeFile(log), servers_line = "\nservers: ";
  const size_t servers_at = printed.find(servers_line) + servers_line.size();
  const std::string maildir = printed.substr(servers_at, printed.find('\n', servers_at) - servers_at) + "/Maildir";
  const auto mails_in_mailbox = [&maildir] { return MailsInMaildir(maildir); };
  ASSERT_NO_FATAL_FAILURE(StartProgramIn(folder));

  ASSERT_TRUE(ReceiveAndConfirm()) << "the first receive did not end";
  Screenshot(main_window_, "demo-1-received");

  // Each sample in the reading pane in turn; none brings up a box or ends the
  // program. The list shows eight whole rows: further down, the arrow key
  // scrolls the next row into the last place, where it is clicked.
  const std::map<int, std::string> shots = {
      {0, "demo-2-plain"}, {2, "demo-3-html"}, {4, "demo-6-attachments"}, {5, "demo-4-gbk"}, {6, "demo-5-big5"}};
  const std::vector<std::string> before = OtherWindows();
  for (int row = 0; row < 12; ++row) {
    if (row >= kDemoWholeRows) Key("Down");
    ClickAt(kMailListRowsX, kFirstRowY + std::min(row, kDemoWholeRows - 1) * kRowStep);
    Pause(300);
    if (shots.count(row) != 0) Screenshot(main_window_, shots.at(row));
  }
  EXPECT_EQ(OtherWindows(), before) << "a box came up while reading";
  ASSERT_FALSE(program_.HasExited());

  // A reply to the first sample, sent at once, comes back.
  Key("Home");
  const std::string reply = ReplyToFirstRow();
  ASSERT_FALSE(reply.empty()) << "no reply window";
  Type("Thanks, the demo works.");
  Key("Return");
  ClickIn(reply, kSendButtonX, kSendButtonY);
  ASSERT_TRUE(WaitUntil([&] { return mails_in_mailbox() == 13; }, kWindowTimeoutMs)) << "the reply did not arrive";
  x().XDo("windowactivate --sync " + reply + " key alt+F4");
  ASSERT_TRUE(WindowGone("写邮件"));
  ASSERT_TRUE(ReceiveAndConfirm()) << "the second receive did not end";
  ClickAt(kMailListRowsX, kFirstRowY);
  Key("End");
  ClickAt(kMailListRowsX, kFirstRowY + (kDemoWholeRows - 1) * kRowStep);
  Screenshot(main_window_, "demo-7-reply-received");
  x().XDo("windowactivate --sync " + main_window_ + " key alt+F4");
  ASSERT_TRUE(WaitUntil([this] { return program_.HasExited(); }, kWindowTimeoutMs));

  // The twelve samples and the reply, read once the program has let go of its stores.
  const std::vector<core::MailRecord> mails = StoredMailsIn(folder);
  ASSERT_EQ(mails.size(), 13u);
  EXPECT_EQ(mails.back().subject.rfind("Re:", 0), 0u) << mails.back().subject;
  EXPECT_NE(mails.back().subject.find("欢迎使用 Vostrel"), std::string::npos) << mails.back().subject;
  EXPECT_EQ(mails.back().plain_text.rfind("Thanks, the demo works.", 0), 0u) << mails.back().plain_text;
}

// Both servers under a certificate of an authority the system does not
// trust, receiving over TLS from the first byte and sending by STARTTLS:
// each server's certificate is asked about once, a yes lets the mail go both
// ways, and the file that remembers it is the owner's alone and spares the
// question from then on, in a later run of the program too.
TEST_F(GuiAcceptance, CertificateQuestionAYesThenReceiveAndSendOverTls) {
  DovecotServer dovecot;
  SmtpServer smtp;
  VOSTREL_REQUIRE_INSTALLED(DovecotServer::IsInstalled() && SmtpServer::IsInstalled(), "dovecot-pop3d, aiosmtpd");
  const TestCertificates certificates;
  ASSERT_TRUE(certificates.ok()) << "the openssl command could not make the certificates";
  const TestCertificates::Pair pair = certificates.good();
  dovecot.UseTls(pair.certificate, pair.key);
  ASSERT_TRUE(dovecot.AddMessage(PlainMail("加密连接的信", "这封信经由 TLS 收到。")));
  ASSERT_TRUE(dovecot.Start());
  smtp.UseTls(SmtpServer::Tls::kStartTls, pair.certificate, pair.key);
  smtp.DeliverInto(dovecot.maildir());
  smtp.SetLogin(dovecot.user(), dovecot.password());
  ASSERT_TRUE(smtp.Start());
  const std::string pop3_server = "tls:127.0.0.1:" + std::to_string(dovecot.tls_port());
  const std::string smtp_server = "starttls:" + smtp.address();
  std::string error;
  ASSERT_TRUE(tools::WriteAccount(harness_.folder().path().string(),
                                  {pop3_server, smtp_server, dovecot.user(), dovecot.password(), kAccountAddress},
                                  error))
      << error;
  StartProgram();

  ClickToolButton(kReceiveButton);
  ASSERT_TRUE(TrustCertificateAsked("tls-1-certificate-question")) << "no question about the POP3 certificate";
  ASSERT_TRUE(ConfirmReceiveFinished()) << "the receive over TLS did not end";
  ClickAt(kMailListRowsX, kFirstRowY);
  Screenshot(main_window_, "tls-2-received");

  // A reply, sent at once by STARTTLS: another server, so asked about again.
  const std::string reply = ReplyToFirstRow();
  ASSERT_FALSE(reply.empty()) << "no reply window";
  Paste("收到，回信也走加密连接。");
  Key("Return");
  ClickIn(reply, kSendButtonX, kSendButtonY);
  ASSERT_TRUE(TrustCertificateAsked("tls-3-send-certificate-question")) << "no question about the SMTP certificate";
  ASSERT_TRUE(WaitUntil([&] { return MailsInMaildir(dovecot.maildir()) == 2; }, kWindowTimeoutMs))
      << "the reply did not arrive";
  x().XDo("windowactivate --sync " + reply + " key alt+F4");
  ASSERT_TRUE(WindowGone("写邮件"));

  ClickToolButton(kReceiveButton);
  ASSERT_EQ(FirstBoxShown({kCertificateQuestion, "接受完成"}), "接受完成") << "asked again";
  ASSERT_TRUE(ConfirmReceiveFinished());
  ClickAt(kMailListRowsX, kFirstRowY + kRowStep);
  Screenshot(main_window_, "tls-4-sent-and-received-back");
  x().XDo("windowactivate --sync " + main_window_ + " key alt+F4");
  ASSERT_TRUE(WaitUntil([this] { return program_.HasExited(); }, kWindowTimeoutMs));

  // The yes is in the file, for exactly these server texts, and kept from others.
  const std::string trust_file = harness_.Path("trusted-certificates");
  const std::string fingerprint = certificates.Fingerprint(pair);
  EXPECT_EQ(ReadWholeFile(trust_file), pop3_server + " " + fingerprint + "\n" + smtp_server + " " + fingerprint + "\n");
  const fs::perms mode = fs::status(trust_file).permissions() & fs::perms::all;
  EXPECT_EQ(mode, fs::perms::owner_read | fs::perms::owner_write) << "mode " << std::oct << static_cast<int>(mode);
  // A new run of the program reads it: its receive asks nothing.
  LaunchProgram((harness_.folder().path() / "vostrel").string(), {});
  ClickToolButton(kReceiveButton);
  EXPECT_EQ(FirstBoxShown({kCertificateQuestion, "接受完成"}), "接受完成") << "asked again after a restart";
  ASSERT_TRUE(ConfirmReceiveFinished());
  x().XDo("windowactivate --sync " + main_window_ + " key alt+F4");
  ASSERT_TRUE(WaitUntil([this] { return program_.HasExited(); }, kWindowTimeoutMs));

  const std::vector<SmtpServer::Mail> sent = smtp.Mails();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].tls) << "the reply went in plain text";
  EXPECT_EQ(sent[0].auth_user, dovecot.user());
  // A mail sent at once from the compose window is not kept: only the two received.
  const std::vector<core::MailRecord> received = StoredMails();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].subject, "Re:  加密连接的信");
  EXPECT_EQ(received[1].plain_text.rfind("收到，回信也走加密连接。", 0), 0u) << received[1].plain_text;
}

// A server that stops in the middle of the tenth message, after sending the
// ninth slowly enough for its progress to be seen. While the run waits the
// window shows the tenth message's progress and paints itself, a tool button
// opens nothing, and 退出 ends the program with the nine messages stored.
TEST_F(GuiAcceptance, WhileADownloadStallsTheWindowPaintsAndOnlyExitWorks) {
  constexpr int kCount = 10;
  std::vector<std::string> mails, sizes, ids;
  for (int n = 1; n <= kCount; ++n) {
    mails.push_back(PlainMail("第 " + std::to_string(n) + " 封", n == 9 ? std::string(780, 'x') : "正文"));
    sizes.push_back(std::to_string(n) + " " + std::to_string(mails.back().size()));
    ids.push_back(std::to_string(n) + " id-" + std::to_string(n));
  }
  // Without pipelining the requests go one at a time, so the stall is at the tenth.
  ScriptedServer::Script steps = {{"STAT", "+OK 10 9000\r\n"},
                                  {"LIST", Listing(sizes)},
                                  {"UIDL", Listing(ids)},
                                  {"CAPA", "-ERR\r\n"}};
  for (int n = 1; n <= 8; ++n) steps.push_back({"RETR " + std::to_string(n), "+OK\r\n" + mails[n - 1] + ".\r\n"});
  steps.push_back({.expect = "RETR 9", .reply = "+OK\r\n" + mails[8] + ".\r\n", .pace = {40, 100}});
  steps.push_back({.expect = "RETR 10",
                   .reply = "+OK\r\n" + mails[9].substr(0, mails[9].size() / 2),
                   .after = ScriptedServer::After::kHold});
  ScriptedServer server({LoggedIn(steps)});
  harness_.WriteAccount(server.address(), "user", "secret");
  StartProgram();

  ClickToolButton(kReceiveButton);
  ASSERT_TRUE(WaitUntil([&] { return Asked(server, "RETR 9"); }, kWindowTimeoutMs)) << "the ninth was not asked for";
  MouseAway();
  Pause(700);
  const Picture ninth = x().Grab(main_window_);
  ASSERT_TRUE(WaitUntil([&] { return Asked(server, "RETR 10"); }, kWindowTimeoutMs)) << "the tenth was not asked for";
  const Picture waiting = CheckWindowWhileStalled(MenuBy::kMouse);
  // "…10/10" reaches one digit further than "…9/10".
  EXPECT_GT(StatusTextEnd(waiting), StatusTextEnd(ninth)) << "the status bar still shows the ninth message's progress";

  std::vector<std::string> stored;
  for (const core::MailRecord& mail : StoredMails()) stored.push_back(mail.id);
  std::vector<std::string> expected;
  for (int n = 1; n <= 9; ++n) expected.push_back("id-" + std::to_string(n));
  EXPECT_EQ(stored, expected);
}

// The same for sending: the server takes the third queued mail and never
// answers its end. 退出 ends the program with the first two marked sent and
// the third still queued.
TEST_F(GuiAcceptance, WhileSendingStallsTheWindowPaintsAndOnlyExitWorks) {
  const std::string sender = std::string("MAIL FROM:<") + kAccountAddress + ">";
  ScriptedServer::Script script = {{"", "220 mail.test\r\n"},
                                   {"EHLO " + smtp::LocalHostName(), "250 mail.test\r\n"},
                                   {"HELO " + smtp::LocalHostName(), "250 mail.test\r\n"}};
  for (const char* to : {"a@x.test", "b@x.test", "c@x.test"}) {
    script.push_back({sender, "250 ok\r\n"});
    script.push_back({"RCPT TO:<" + std::string(to) + ">", "250 ok\r\n"});
    script.push_back({"DATA", "354 go on\r\n"});
    script.push_back(ScriptedServer::DataBlock("250 accepted\r\n"));
  }
  script.back() = {.expect = "", .reply = "", .after = ScriptedServer::After::kHold, .data_block = true};
  ScriptedServer server({script});
  AddQueuedMails(harness_,
                 {{.id = "q1", .to = "a@x.test"}, {.id = "q2", .to = "b@x.test"}, {.id = "q3", .to = "c@x.test"}});
  WriteSendAccount(harness_, {.smtp_server = server.address(), .password = ""});
  StartProgram();

  ClickToolButton(kSendQueueButton);
  // EHLO and HELO, then four entries for each mail: the third mail's data is the last.
  ASSERT_TRUE(WaitUntil([&] { return server.received().size() == 14; }, kWindowTimeoutMs))
      << "the third mail did not go";
  CheckWindowWhileStalled(MenuBy::kKeys);

  std::vector<int32_t> statuses;
  for (const core::MailRecord& mail : StoredMails()) statuses.push_back(mail.status);
  EXPECT_EQ(statuses, (std::vector<int32_t>{core::kSentStatus, core::kSentStatus, core::kQueuedStatus}));
}

}  // namespace
}  // namespace vostrel::test
