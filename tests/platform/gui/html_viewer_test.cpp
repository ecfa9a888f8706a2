/*
 * Tests the HTML viewer control. Each page is written to a temporary file and opened with
 * Navigate. The fixture's on_resource callback logs every URL the viewer asks for and answers only
 * from the parts map. The results are read from the underlying QTextBrowser document: its laid-out
 * height shows whether the tall PNG was loaded, and a red colour in its HTML shows whether a style
 * sheet was applied. A loopback listener counts connections, to check that no page reaches the
 * network. Link clicks are compared with the static IsFollowableLink.
 */
#include "platform/gui/html_viewer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTextBrowser>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/gui/test_driver.h"
#include "platform/gui/window.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/temp_folder.h"

namespace vostrel::gui {
namespace {

namespace drive = test_driver;

using Listener = vostrel::test::LoopbackListener;

class HtmlViewerTest : public ::testing::Test {
 protected:
  // The viewer is added before Show. The provider returns nullopt for any URL missing from parts,
  // so a test fills parts before it navigates.
  void SetUp() override {
    viewer = window.Add<HtmlViewer>("viewer", 0, 0, 300, 200);
    // Every request is logged in asked, including ones that get nothing back, so a test can check
    // that a name was at least offered to the provider.
    viewer->on_resource = [this](const std::string& url) -> std::optional<std::string> {
      asked.push_back(url);
      const auto found = parts.find(url);
      if (found == parts.end()) return std::nullopt;
      return found->second;
    };
    window.Show();
  }

  // The widget is cast to QTextBrowser so that the height and colour checks can read the laid-out
  // document, not just the viewer's plain text.
  QTextDocument& Document() { return *static_cast<QTextBrowser*>(viewer->Widget())->document(); }
  // Laid out, so that every image the page names has been asked for.
  double PageHeight() { return Document().size().height(); }
  // kRedCss only colours paragraphs, so this colour appears in the document's HTML only if some
  // style sheet was actually applied.
  bool ShowsRed() { return Document().toHtml().contains("#ff0000"); }

  // Every page goes to the same temp.html, so each call overwrites the previous page and
  // CurrentFile is always that one path.
  std::string Page(const std::string& body, const std::string& head = "") {
    const std::string path = folder.File("temp.html");
    test::WriteWholeFile(path, "<html><head>" + head + "</head><body>" + body + "</body></html>");
    return path;
  }

  test::TempFolder folder;
  Window window{"html test", 0, 0, 320, 240};
  HtmlViewer* viewer = nullptr;
  std::vector<std::string> asked;
  std::map<std::string, std::string> parts;  // what the provider serves
};

// A picture tall enough to show in the page's height once it is loaded.
std::string TallPng() {
  // The height of 400 pixels equals kTall, so a page that has this picture loaded is at least
  // kTall high.
  QImage image(20, 400, QImage::Format_Mono);
  image.fill(0);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

constexpr const char* kRedCss = "p { color: #ff0000; }";
// A page reaches this height only when the tall picture was loaded; text alone stays below it.
constexpr int kTall = 400;

TEST_F(HtmlViewerTest, FetchesNothingFromNetworkAndRunsNoScript) {
  Listener listener;
  const std::string remote = "http://127.0.0.1:" + std::to_string(listener.Port());
  // The image, the style sheet and the script all point at the listener. None of them may connect
  // to it, and the script's marker text must not appear.
  ASSERT_TRUE(viewer->Navigate(Page("<p>hello 你好</p><img src=\"" + remote +
                                    "/x.png\">"
                                    "<link rel=stylesheet href=\"" +
                                    remote +
                                    "/s.css\">"
                                    "<script>document.write('SCRIPTRAN')</script>")));
  // This gives any asynchronous fetch time to connect before the accepted connections are counted.
  drive::RunEventsFor(300);
  EXPECT_EQ(listener.Accepted(), 0);
  EXPECT_NE(viewer->PlainText().find("hello 你好"), std::string::npos);
  EXPECT_EQ(viewer->PlainText().find("SCRIPTRAN"), std::string::npos);
  EXPECT_EQ(viewer->CurrentFile(), folder.File("temp.html"));
}

TEST_F(HtmlViewerTest, ImagesAndStyleSheetsComeFromTheProviderOnly) {
  // The keys are the exact strings the page uses. missing.png is not among them, so the provider
  // answers nullopt for it.
  parts = {{"cid:logo@mail", TallPng()}, {"cid:red@mail", kRedCss}};
  viewer->Navigate(Page("<img src=\"cid:logo@mail\"><img src=\"missing.png\"><p>text</p>"));
  // PageHeight lays the document out, which makes the viewer request the images that the next
  // checks look for.
  EXPECT_GE(PageHeight(), kTall);
  EXPECT_NE(std::find(asked.begin(), asked.end(), "cid:logo@mail"), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), "missing.png"), asked.end());
  // Images alone never turn the text red. The loop below shows that both a link element and an
  // @import are routed to the provider.
  EXPECT_FALSE(ShowsRed());
  for (const char* sheet :
       {"<link rel=stylesheet type=\"text/css\" href=\"cid:red@mail\">", "<style>@import url(cid:red@mail);</style>"}) {
    viewer->Navigate(Page("<p>text</p>", sheet));
    EXPECT_TRUE(ShowsRed()) << sheet;
  }
}

// A page names local files, devices, the network and data of its own making:
// it gets none of them, only what the provider serves, and no more than the cap.
TEST_F(HtmlViewerTest, HostilePagesLoadNothingOfTheirOwn) {
  Listener listener;
  const std::string remote = "http://127.0.0.1:" + std::to_string(listener.Port());
  test::WriteWholeFile(folder.File("red.css"), kRedCss);
  test::WriteWholeFile(folder.File("tall.png"), TallPng());
  const std::string red = folder.File("red.css"), tall = folder.File("tall.png");
  const std::string tall_data =
      "data:image/png;base64," + QByteArray::fromStdString(TallPng()).toBase64().toStdString();
  // Over the cap, each of them good all the same: a decoder stops at a picture's end.
  parts = {{"cid:huge@mail", std::string(HtmlViewer::kMaxResourceBytes, ' ') + kRedCss},
           {"cid:tall@mail", TallPng() + std::string(HtmlViewer::kMaxResourceBytes, '\0')}};
  // The existing red.css is named in several spellings: absolute, file URLs, relative and
  // parent-relative. The list also has device and system files, remote and scheme-relative URLs, a
  // data URL, a qrc URL and the oversized part.
  const std::vector<std::string> sheets = {
      "file:///dev/zero", "/dev/zero", "/etc/passwd", red, "file://" + red, "file://localhost" + red,
      "FILE://" + red, "red.css", "./red.css", "../" + folder.path().filename().string() + "/red.css",
      remote + "/red.css", "//127.0.0.1:" + std::to_string(listener.Port()) + "/red.css",
      "data:text/css,p%7Bcolor:%23ff0000%7D", "qrc:/red.css", "cid:huge@mail"};
  const std::vector<std::string> images = {"/dev/zero", tall, "file://" + tall, "tall.png", "./tall.png",
                                           remote + "/tall.png", tall_data, "cid:tall@mail"};
  struct Case {
    std::string what, head, body;
  };
  std::vector<Case> cases;
  // Each sheet address is tried twice, once as a link element and once as an @import.
  for (const std::string& href : sheets) {
    cases.push_back({"link " + href, "<link rel=stylesheet type=\"text/css\" href=\"" + href + "\">", "<p>text</p>"});
    cases.push_back({"@import " + href, "<style>@import url(\"" + href + "\");</style>", "<p>text</p>"});
  }
  for (const std::string& src : images) cases.push_back({"img " + src, "", "<img src=\"" + src + "\"><p>text</p>"});
  for (const Case& c : cases) {
    ASSERT_TRUE(viewer->Navigate(Page(c.body, c.head))) << c.what;
    // Every case must leave the page short and unstyled, yet still showing its own text, so the
    // page itself still rendered.
    EXPECT_LT(PageHeight(), kTall) << c.what;
    EXPECT_FALSE(ShowsRed()) << c.what;
    EXPECT_NE(viewer->PlainText().find("text"), std::string::npos) << c.what;
  }
  // Connections from all the remote cases are counted once, after every page has been tried.
  drive::RunEventsFor(100);
  EXPECT_EQ(listener.Accepted(), 0);
}

TEST_F(HtmlViewerTest, OnlyWebAndMailLinksAreReportedAndNoneIsFollowed) {
  std::vector<std::string> clicked;
  // The callback only records the reported links. The page checks after the loop show that the
  // viewer never moved away from its page.
  viewer->on_link_clicked = [&](const std::string& url) { clicked.push_back(url); };
  const std::string page = Page("<a href=\"http://example.invalid/\">link</a>");
  viewer->Navigate(page);
  const struct {
    const char* href;
    bool reported;
  } cases[] = {
      {"http://example.invalid/", true},
      {"https://example.invalid/a?b=c#d", true},
      {"HTTPS://example.invalid/", true},
      {"mailto:xm@example.cn", true},
      {"file:///etc/passwd", false},
      {"/etc/passwd", false},
      {"temp.html", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"ftp://example.invalid/", false},
      {"http:relative", false},
      {"mailto:", false},
      {"smb://server/share", false},
  };
  // Each href is both clicked and passed to the static IsFollowableLink, so the reporting and the
  // predicate must agree case by case. Only absolute http or https URLs (scheme in any case) and a
  // mailto with an address are reported.
  for (const auto& c : cases) {
    clicked.clear();
    drive::ClickLink(*viewer, c.href);
    EXPECT_EQ(clicked.size(), c.reported ? 1u : 0u) << c.href;
    EXPECT_EQ(HtmlViewer::IsFollowableLink(c.href), c.reported) << c.href;
  }
  EXPECT_EQ(viewer->CurrentFile(), page);
  EXPECT_NE(viewer->PlainText().find("link"), std::string::npos);
}

TEST_F(HtmlViewerTest, GbkPageWithCharsetIsDecoded) {
  const std::string path = folder.File("gbk.html");
  // "中文" in GBK.
  test::WriteWholeFile(path,
                       "<html><head><meta http-equiv=\"Content-Type\" "
                       "content=\"text/html; charset=gb2312\"></head><body>\xd6\xd0\xce\xc4"
                       "</body></html>");
  // The meta tag names gb2312; the decoded text is searched for as UTF-8.
  viewer->Navigate(path);
  EXPECT_NE(viewer->PlainText().find("中文"), std::string::npos);
  // Navigate returns false for a file that does not exist.
  EXPECT_FALSE(viewer->Navigate(folder.File("none.html")));
}

}  // namespace
}  // namespace vostrel::gui
