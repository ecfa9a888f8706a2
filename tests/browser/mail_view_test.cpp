// Reading a mail: the text or HTML pane, the attachment names, the menus'
// focus and pop-up rules, select-all, copy and the tool buttons.
#include <gtest/gtest.h>

#include <filesystem>

#include "browser/mail_view.h"
#include "platform/gui/test_driver.h"
#include "platform/text/encoding.h"
#include "tests/support/program_harness.h"
#include "tests/support/loopback_listener.h"

namespace vostrel::test {
namespace {

namespace driver = gui::test_driver;

// Mails are added before Start so the program reads them at start-up. The two mails with an empty
// id and status 2 appear in a different folder from the first four.
class MailView : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_.AddMails({
        {.id = "t1", .subject = "纯文本", .text = "正文一", .attachment_count = 2},
        {.id = "h1", .subject = "网页", .text = "", .html = "<p>网页正文</p>"},
        {.id = "b1", .subject = "空白", .text = " ", .html = "<p>not shown</p>"},
        {.id = "n1", .subject = "无标记", .text = "x"},
        {.id = "", .subject = "待发一", .status = 2},
        {.id = "", .subject = "待发二", .status = 2},
    });
    // Two attachments of t1 share a file name, to show that duplicates stay listed. n1's
    // attachment exists, but n1 carries no attachment count.
    harness_.AddAttachments({{.mail_id = "t1", .file_name = "同名.txt", .data = "1"},
                             {.mail_id = "n1", .file_name = "hidden.txt", .data = "2"},
                             {.mail_id = "t1", .file_name = "同名.txt", .data = "3"},
                             {.mail_id = "t1", .file_name = "a.bin", .data = "4"}});
    harness_.Start();
  }
  core::MainWindow& w() { return harness_.window(); }
  // Collects column 0 of every attachment row, in list order.
  std::vector<std::string> AttachmentRows() {
    std::vector<std::string> rows;
    for (int r = 0; r < w().attachment_list->RowCount(); ++r) rows.push_back(w().attachment_list->CellText(r, 0));
    return rows;
  }
  void Click(int row) { driver::ClickRow(*w().mail_list, row); }

  ProgramHarness harness_;
};

TEST_F(MailView, PlainTextMailShowsTextAndAttachmentsInStoreOrder) {
  Click(0);
  EXPECT_EQ(w().subject_label->Caption(), "纯文本");
  EXPECT_TRUE(w().mail_text_box->Visible());
  EXPECT_FALSE(w().mail_html_viewer->Visible());
  EXPECT_EQ(w().mail_text_box->Text(), "正文一");
  EXPECT_EQ(AttachmentRows(), (std::vector<std::string>{"同名.txt", "同名.txt", "a.bin"}));
}

// HTML is shown only when the text is empty; a single blank counts as text. The scratch page is
// stored as GBK and converted before the search.
TEST_F(MailView, OnlyEmptyTextSelectsHtmlAndEveryClickRewritesTheScratchPage) {
  Click(2);  // a single blank is text
  EXPECT_TRUE(w().mail_text_box->Visible());
  EXPECT_EQ(w().mail_text_box->Text(), " ");

  Click(1);
  EXPECT_FALSE(w().mail_text_box->Visible());
  EXPECT_TRUE(w().mail_html_viewer->Visible());
  const std::string page = harness_.Path("temp.html");
  EXPECT_NE(text::GbkToUtf8(ReadWholeFile(page)).find("<p>网页正文</p>"), std::string::npos);
  EXPECT_NE(w().mail_html_viewer->PlainText().find("网页正文"), std::string::npos);
  EXPECT_EQ(w().mail_text_box->Text(), " ");  // the hidden pane keeps its content

  // Deleting the page and clicking again proves that each click writes it anew rather than reusing
  // it.
  std::filesystem::remove(page);
  Click(1);
  EXPECT_TRUE(std::filesystem::exists(page));
}

// Clicking below the rows drops the current row to -1 and empties the attachments, but leaves the
// subject and body of the last mail shown.
TEST_F(MailView, ClickBelowRowsClearsAttachmentsAndKeepsTheMailShown) {
  Click(0);
  driver::ClickBelowRows(*w().mail_list);
  EXPECT_EQ(w().mail_list->CurrentRow(), -1);
  EXPECT_TRUE(AttachmentRows().empty());
  EXPECT_EQ(w().subject_label->Caption(), "纯文本");
  EXPECT_EQ(w().mail_text_box->Text(), "正文一");
}

// The arrow key moves the current row to 1, yet the subject still belongs to row 0, because only a
// click shows a mail.
TEST_F(MailView, KeyboardMovesDoNotShowAMail) {
  Click(0);
  driver::PressKey(*w().mail_list, "Down");
  EXPECT_EQ(w().mail_list->CurrentRow(), 1);
  EXPECT_EQ(w().subject_label->Caption(), "纯文本");
}

TEST_F(MailView, WithoutTheMarkNoAttachmentIsListed) {
  Click(3);
  EXPECT_EQ(w().subject_label->Caption(), "无标记");
  EXPECT_TRUE(AttachmentRows().empty());
}

// Folder index 2 lists the two status-2 mails. Clicking the second one shows the first one's
// subject, since both share the empty id.
TEST_F(MailView, MailsWithTheEmptyIdentifierShowTheFirstOfThem) {
  w().folder_tree->Select(2);
  ASSERT_EQ(w().mail_list->RowCount(), 2);
  Click(1);
  EXPECT_EQ(w().subject_label->Caption(), "待发一");
}

// The five items are enabled only while the list has focus and a row is selected, and they switch
// as a group. focused_list_name is set only once both hold.
TEST_F(MailView, FocusRuleSwitchesTheFiveItemsTogether) {
  const std::vector<gui::MenuItem*> items = {w().edit_delete_item, w().select_all_item, w().reply_item,
                                             w().raw_message_item, w().mail_delete_item};
  const auto all_enabled = [&](bool enabled) {
    for (auto* item : items)
      if (item->IsEnabled() != enabled) return false;
    return true;
  };
  EXPECT_TRUE(all_enabled(false));  // the window's design
  driver::GiveFocus(*w().mail_list);
  EXPECT_TRUE(all_enabled(false));  // no row selected
  EXPECT_EQ(harness_.program().state.focused_list_name, "");
  Click(0);
  driver::TakeFocus(*w().mail_list);
  EXPECT_TRUE(all_enabled(false));
  driver::GiveFocus(*w().mail_list);
  EXPECT_TRUE(all_enabled(true));
  EXPECT_EQ(harness_.program().state.focused_list_name, "超级列表框1");
  w().edit_menu->Popup();  // opening a menu is no focus loss of the list
  EXPECT_TRUE(all_enabled(true));
  w().edit_menu->ClosePopup();
  EXPECT_TRUE(all_enabled(true));
}

// With no row, the pop-up shows but reply and raw message stay disabled. On row 1 those two alone
// are enabled.
TEST_F(MailView, PopUpRuleFollowsTheCurrentRow) {
  driver::RightClickRow(*w().mail_list, -1);
  EXPECT_TRUE(w().mail_menu->IsPoppedUp());
  EXPECT_FALSE(w().reply_item->IsEnabled());
  EXPECT_FALSE(w().raw_message_item->IsEnabled());
  w().mail_menu->ClosePopup();
  driver::GiveFocus(*w().mail_list);  // the pop-up borrows the focus of the list
  driver::RightClickRow(*w().mail_list, 1);
  EXPECT_TRUE(w().reply_item->IsEnabled());
  EXPECT_TRUE(w().raw_message_item->IsEnabled());
  EXPECT_FALSE(w().mail_delete_item->IsEnabled());  // the other items keep their state
  w().mail_menu->ClosePopup();
}

// The focused list name decides which list select-all acts on. Setting it to the attachment list's
// name and enabling the item by hand selects t1's 3 attachment rows.
TEST_F(MailView, SelectAllActsOnTheListLastFocused) {
  Click(0);
  driver::GiveFocus(*w().mail_list);
  driver::ClickMenuItem(*w().select_all_item);
  EXPECT_EQ(w().mail_list->SelectedRows().size(), 4u);
  harness_.program().state.focused_list_name = "超级列表框2";
  w().select_all_item->SetEnabled(true);
  driver::ClickMenuItem(*w().select_all_item);
  EXPECT_EQ(w().attachment_list->SelectedRows().size(), 3u);
}

// Selecting characters 0 to 2 of the text box copies its first two characters, even after an HTML
// mail hides the box, because copy always reads the text pane.
TEST_F(MailView, CopyTakesTheTextPaneEvenWhileHtmlShows) {
  Click(0);
  w().mail_text_box->Select(0, 2);
  Click(1);
  ASSERT_TRUE(w().mail_html_viewer->Visible());
  driver::ClickMenuItem(*w().copy_item);
  EXPECT_EQ(harness_.desktop().ClipboardText(), "正文");
}

// Buttons 3 and 4 call the replaced commands even though the reply menu item is disabled. Button 6
// launches the web browser with an https address and shows no message.
TEST_F(MailView, ToolButtonsRunTheirCommandsWhateverTheMenus) {
  std::vector<int> ran;
  auto& c = harness_.program().commands;
  c.open_reply = [&] { ran.push_back(3); };
  c.delete_selected_mails = [&] { ran.push_back(4); };
  ASSERT_FALSE(w().reply_item->IsEnabled());
  driver::ClickToolButton(*w().tool_bar, 3);
  driver::ClickToolButton(*w().tool_bar, 4);
  EXPECT_EQ(ran, (std::vector<int>{3, 4}));
  driver::ClickToolButton(*w().tool_bar, 6);
  const auto launched = harness_.desktop().CallsOf(gui::ScriptedDesktop::Kind::WebBrowser);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0].text.rfind("https://", 0), 0u);
  EXPECT_TRUE(harness_.MessagesShown().empty());
}

// QueueLaunchResult(false) makes the next launch fail, and the message must carry the launched
// address.
TEST_F(MailView, HomePageWithoutABrowserSaysSo) {
  harness_.desktop().QueueLaunchResult(false);
  driver::ClickToolButton(*w().tool_bar, 6);
  const auto launched = harness_.desktop().CallsOf(gui::ScriptedDesktop::Kind::WebBrowser);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(harness_.MessagesShown(), std::vector<std::string>{"无法打开网页浏览器，请手动访问：" + launched[0].text});
}

// The loopback listener counts connections. A remote image, stylesheet and script all point at it,
// and after 300 ms none may have connected.
TEST(MailViewPrivacy, RemoteImagesAreNeverFetchedAndInlineImagesAreServed) {
  LoopbackListener listener;
  const std::string remote = "http://127.0.0.1:" + std::to_string(listener.Port());
  ProgramHarness harness;
  harness.AddMails({{.id = "p1", .subject = "track", .attachment_count = 1,
                     .html = "<img src=\"" + remote + "/pixel.png\"><link rel=stylesheet href=\"" + remote +
                             "/s.css\"><img src=\"pic.png\"><script>location='" + remote + "'</script>"}});
  harness.AddAttachments({{.mail_id = "p1", .file_name = "pic.png", .data = "PNGDATA", .is_inline = true}});
  harness.Start();
  driver::ClickRow(*harness.window().mail_list, 0);
  driver::RunEventsFor(300);
  EXPECT_EQ(listener.Accepted(), 0);
  // Only the inline attachment is served, either by its file name or with the cid: prefix. A
  // remote address, a store file name and an absolute path all give nullopt.
  EXPECT_EQ(browser::InlineImageOfShownMail(harness.program(), "pic.png"), std::optional<std::string>("PNGDATA"));
  EXPECT_EQ(browser::InlineImageOfShownMail(harness.program(), "cid:pic.png"), std::optional<std::string>("PNGDATA"));
  for (const std::string& url : {remote + "/pixel.png", std::string("data.edb"), std::string("/etc/passwd")})
    EXPECT_EQ(browser::InlineImageOfShownMail(harness.program(), url), std::nullopt) << url;
}

// A click on a link of the shown mail goes to the desktop for the web and mail
// schemes only; a file, a script or a path of the program's folder goes nowhere.
TEST(MailViewPrivacy, OnlyWebAndMailLinksAreOpened) {
  ProgramHarness harness;
  harness.AddMails({{.id = "l1", .subject = "links", .html = "<a href=\"https://example.invalid/\">web</a>"}});
  harness.Start();
  driver::ClickRow(*harness.window().mail_list, 0);
  // Drops any desktop calls made while showing the mail, so only the link clicks are counted.
  harness.desktop().ClearCalls();
  for (const char* href : {"https://example.invalid/", "file:///etc/passwd", "data.edb", "javascript:alert(1)",
                           "mailto:xm@example.cn", "http://example.invalid/x"})
    driver::ClickLink(*harness.window().mail_html_viewer, href);
  std::vector<std::string> opened;
  for (const auto& call : harness.desktop().Calls()) opened.push_back(call.text);
  // Only the https, mailto and http links reach the desktop, in the order they were clicked.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.invalid/", "mailto:xm@example.cn",
                                              "http://example.invalid/x"}));

  // A link the desktop has no program for is said so, with its address.
  harness.desktop().ClearCalls();
  harness.desktop().QueueLaunchResult(false);
  driver::ClickLink(*harness.window().mail_html_viewer, "https://example.invalid/y");
  EXPECT_EQ(harness.MessagesShown(),
            std::vector<std::string>{"无法打开网页浏览器，请手动访问：https://example.invalid/y"});
}

}  // namespace
}  // namespace vostrel::test
