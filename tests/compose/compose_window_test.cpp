// The compose window: its design, opening it empty or as a reply, the send
// button's hand-over and a file that cannot be attached.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "compose/reply_greeting.h"
#include "platform/gui/button.h"
#include "platform/gui/label.h"
#include "platform/gui/list_view.h"
#include "platform/gui/modal.h"
#include "platform/gui/test_driver.h"
#include "platform/os/local_time.h"
#include "tests/compose/compose_test_support.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;
using Kind = gui::ScriptedDesktop::Kind;

constexpr int kComposeButton = 2;
constexpr int kReplyButton = 3;

// Removes the CR of each CR LF pair, rescanning from the start after each erase, so "a\r\nb"
// becomes "a\nb". The expected reply bodies are built by ReplyGreeting with CR LF breaks, and this
// turns them into the LF-only text the content box holds.
std::string Lines(std::string crlf_text) {
  for (size_t at; (at = crlf_text.find("\r\n")) != std::string::npos;) crlf_text.erase(at, 1);
  return crlf_text;
}

// Every test starts a fresh harness holding the three mails of SetUp, which appear as rows 0, 1
// and 2 of the mail list.
class ComposeWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The three senders cover a full address, an address without '@' and an empty address; the
    // reply test expects each to prefill differently.
    harness_.AddMails({{.id = "r1", .subject = "你好", .text = "原文\r\n第二行", .sender_address = "zhang@example.cn"},
                       {.id = "r2", .subject = "Re:  旧事", .text = "旧", .sender_address = "li"},
                       {.id = "r3", .subject = "无地址", .text = "无", .sender_address = ""}});
    harness_.Start();
  }
  // Clearing the modal hook keeps a hook set by one test from firing when a later test opens a
  // window.
  void TearDown() override { gui::ClearModalHook(); }

  // The boxes of the window tool button `button` opens after row `row` was clicked.
  std::optional<ComposeBoxes> Opened(int button, int row = -1) {
    // The default row of -1 clicks nothing, so the reply works on whatever row the list already
    // has current.
    if (row >= 0) driver::ClickRow(*harness_.window().mail_list, row);
    std::optional<ComposeBoxes> shown;
    // shown stays empty when no window opens, which lets callers test for that case.
    InComposeWindow(harness_, button, [&](gui::Window& window) { shown = ReadComposeBoxes(window); });
    return shown;
  }

  ProgramHarness harness_;
};

TEST_F(ComposeWindow, WindowControlsAndTabOrderAsDesigned) {
  const struct {
    const char* name;
    int left, top, width, height;
    // The caption is null for edit boxes and list views, which have no caption to compare.
    const char* caption;  // labels and buttons
  } controls[] = {
      {"标签1", 8, 8, 56, 24, "收件人："},      {"收件人编辑框", 64, 8, 300, 24, nullptr},
      {"标签2", 8, 35, 56, 24, "抄送："},        {"抄送编辑框", 64, 36, 300, 24, nullptr},
      {"标签3", 8, 62, 56, 24, "暗送："},        {"暗送编辑框", 64, 64, 300, 24, nullptr},
      {"标签4", 8, 89, 56, 24, "主题："},        {"主题编辑框", 64, 92, 300, 24, nullptr},
      {"内容编辑框", 5, 128, 456, 120, nullptr}, {"显示附件列表框", 5, 256, 456, 80, nullptr},
      {"发送邮件按钮", 376, 24, 88, 24, "发送"}, {"保存邮件按钮", 376, 60, 88, 24, "保存"},
      {"添加附件按钮", 376, 96, 88, 24, "附件"},
  };
  const char* const tab_order[] = {"收件人编辑框", "抄送编辑框", "暗送编辑框", "主题编辑框", "内容编辑框"};
  ASSERT_TRUE(InComposeWindow(harness_, kComposeButton, [&](gui::Window& window) {
    EXPECT_EQ(window.Title(), "写邮件");
    // Comparing whole arrays checks all four sides in one assertion and prints every value on a
    // mismatch.
    EXPECT_EQ((std::array{window.Left(), window.Top(), window.Width(), window.Height()}),
              (std::array{50, 50, 472, 364}));
    for (const auto& c : controls) {
      auto* control = window.FindControl<gui::Control>(c.name);
      ASSERT_NE(control, nullptr) << c.name;
      EXPECT_EQ((std::array{control->Left(), control->Top(), control->Width(), control->Height()}),
                (std::array{c.left, c.top, c.width, c.height}))
          << c.name;
      // FindControl with the Label type finds nothing for a control of another type, so only
      // labels and buttons have their captions checked.
      if (auto* label = window.FindControl<gui::Label>(c.name)) {
        EXPECT_EQ(label->Caption(), c.caption);
      }
      if (auto* button = window.FindControl<gui::Button>(c.name)) {
        EXPECT_EQ(button->Caption(), c.caption);
      }
    }
    EXPECT_EQ(window.FindControl<gui::ListView>("显示附件列表框")->ColumnCount(), 2);
    // Focus starts in the first box, and each Tab press must land on the next name in tab_order.
    driver::GiveFocus(ComposeBox(window, tab_order[0]));
    for (size_t i = 1; i < std::size(tab_order); ++i) {
      driver::PressKey(ComposeBox(window, tab_order[i - 1]), "Tab");
      EXPECT_TRUE(ComposeBox(window, tab_order[i]).HasFocus()) << tab_order[i];
    }
  }));
}

// The account's address is read afresh at every opening; a reply is addressed
// to the sender, its subject prefixed even when it has the prefix already.
TEST_F(ComposeWindow, ReplyPrefillFromTheSelectedMail) {
  const struct {
    int row;
    ComposeBoxes expected;
  } cases[] = {
      {0,
       {"zhang@example.cn", "", "", "Re:  你好",
        Lines(compose::ReplyGreeting("zhang@example.cn", "原文\r\n第二行", "xm@example.cn", os::LocalNow()))}},
      {1, {"li", "", "", "Re:  Re:  旧事", Lines(compose::ReplyGreeting("li", "旧", "xm@example.cn", os::LocalNow()))}},
      // No sender address: the window opens empty, as for a new mail.
      {2, {}},
  };
  for (const auto& c : cases) {
    // Planting a stale address before each opening shows that the window reads the account's
    // address again rather than keeping the last value.
    harness_.program().state.current_address = "stale@example.cn";
    const std::optional<ComposeBoxes> shown = Opened(kReplyButton, c.row);
    ASSERT_TRUE(shown) << c.row;
    EXPECT_EQ(*shown, c.expected) << c.row;
    EXPECT_EQ(harness_.program().state.current_address, "xm@example.cn");
  }
  // The sender "li" has no '@', so the greeting opens with an empty name. Its first 10 bytes are
  // "," (1 byte), "你好" (6 bytes in UTF-8) and "：" (3 bytes).
  EXPECT_EQ(Opened(kReplyButton, 1)->body.substr(0, 10), ",你好：");
}

TEST_F(ComposeWindow, NewMailAfterAReplyOpensEmpty) {
  ASSERT_EQ(Opened(kReplyButton, 0)->to, "zhang@example.cn");
  std::optional<ComposeBoxes> shown;
  // The new-mail menu item opens the window modally, so its boxes can only be read from the hook
  // while it is open.
  gui::SetModalHook([&](gui::Window& window) { shown = ReadComposeBoxes(window); });
  driver::ClickMenuItem(*harness_.window().new_mail_item);
  // The hook is cleared before the assertions so it cannot fire again once this check is done.
  gui::ClearModalHook();
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown, ComposeBoxes{});
  // The reply's address and body must be cleared from the program state, not just left out of the
  // boxes.
  EXPECT_EQ(harness_.program().state.reply_address, "");
  EXPECT_EQ(harness_.program().state.reply_body, "");
}

// A keyboard move shows no mail, so the record a click left current lies past
// the row's mail: the reply still finds it. Without a current row nothing opens.
TEST_F(ComposeWindow, ReplyFindsTheRowMovedToByKeyboard) {
  gui::ListView& list = *harness_.window().mail_list;
  // The click on row 2 makes its mail the current record. The two Up presses then move the row to
  // 0 without showing that mail.
  driver::ClickRow(list, 2);
  driver::PressKey(list, "Up");
  driver::PressKey(list, "Up");
  ASSERT_EQ(list.CurrentRow(), 0);
  const std::optional<ComposeBoxes> shown = Opened(kReplyButton);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->to, "zhang@example.cn");
  EXPECT_EQ(shown->subject, "Re:  你好");

  // With no current row the reply opens no window and shows no message or dialog of any kind.
  list.ClearSelection();
  EXPECT_FALSE(Opened(kReplyButton));
  EXPECT_TRUE(harness_.desktop().Calls().empty());
}

// Sending belongs to the send command: the button hands it the mail as the
// boxes hold it, its text with CR LF breaks, and stores nothing.
TEST_F(ComposeWindow, SendButtonHandsTheMailToTheSendCommand) {
  std::vector<core::ComposedMail> handed;
  // Swapping in a recorder for the send command captures what the button hands over and keeps the
  // test off the network.
  harness_.program().commands.send_composed_mail = [&](const core::ComposedMail& mail) { handed.push_back(mail); };
  bool stayed_open = false;
  InComposeWindow(harness_, kComposeButton, [&](gui::Window& window) {
    ComposeBox(window, "收件人编辑框").SetText("a@example.cn");
    ComposeBox(window, "抄送编辑框").SetText("b@example.cn");
    ComposeBox(window, "暗送编辑框").SetText("c@example.cn");
    ComposeBox(window, "主题编辑框").SetText("主题");
    ComposeBox(window, "内容编辑框").SetText("行一\n行二");
    PressComposeButton(window, "发送邮件按钮");
    // Running pending events for a while gives any deferred close a chance to happen before IsOpen
    // is read.
    driver::RunEventsFor(10);
    stayed_open = window.IsOpen();
  });
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].to, "a@example.cn");
  EXPECT_EQ(handed[0].cc, "b@example.cn");
  EXPECT_EQ(handed[0].bcc, "c@example.cn");
  EXPECT_EQ(handed[0].subject, "主题");
  EXPECT_EQ(handed[0].text, "行一\r\n行二");
  EXPECT_TRUE(stayed_open);
  // Only the fixture's three mails remain stored, so sending saved nothing of its own.
  EXPECT_EQ(StoredMails(harness_).size(), 3u);
}

TEST_F(ComposeWindow, AFileThatCannotBeReadIsNotAttached) {
  const std::string folder = harness_.Path("a-folder");
  std::filesystem::create_directory(folder);
  const struct {
    std::optional<std::string> answer;
    bool refused;  // false: the dialog was cancelled, nothing is said
  } cases[] = {{std::nullopt, false}, {harness_.Path("missing.txt"), true}, {folder, true}, {"", true}};
  for (const auto& c : cases) {
    // Calls are cleared for each case, so the dialog and message counts cover a single opening.
    harness_.desktop().ClearCalls();
    int rows = -1;
    InComposeWindow(harness_, kComposeButton, [&](gui::Window& window) {
      harness_.desktop().QueueFileAnswer(c.answer);
      PressComposeButton(window, "添加附件按钮");
      rows = window.FindControl<gui::ListView>("显示附件列表框")->RowCount();
      EXPECT_TRUE(harness_.program().state.pending_attachments.empty());
    });
    // value_or gives a cancelled case a readable label for the failure output.
    const std::string what = c.answer.value_or("(cancelled)");
    EXPECT_EQ(rows, 0) << what;
    const auto dialogs = harness_.desktop().CallsOf(Kind::OpenFile);
    ASSERT_EQ(dialogs.size(), 1u) << what;
    // The file dialog is opened with an empty title and an empty filter.
    EXPECT_EQ(dialogs[0].text, "");
    EXPECT_EQ(dialogs[0].filter, "");
    const auto messages = harness_.desktop().CallsOf(Kind::Message);
    ASSERT_EQ(messages.size(), c.refused ? 1u : 0u) << what;
    if (c.refused) {
      EXPECT_EQ(messages[0].text, "添加附件失败！");
      EXPECT_EQ(messages[0].caption, "失败");
      EXPECT_EQ(messages[0].icon, gui::MessageIcon::Error);
      EXPECT_EQ(messages[0].buttons, gui::MessageButtons::Ok);
    }
  }
}

}  // namespace
}  // namespace vostrel::test
