#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/gui/control.h"

namespace vostrel::gui {

class HtmlBrowser;

// Shows a local HTML page that came from outside, so it is shown as a closed
// whole: no script runs, and the page loads nothing by itself, neither from the
// network nor from disk (not even beside the page), whatever the scheme or
// path. Every image or style sheet it names comes from on_resource alone, and
// at most kMaxResourceBytes of it. A click on a link is reported, not followed,
// and only for the schemes a person may be sent on to.
class HtmlViewer : public Control {
 public:
  HtmlViewer(QWidget* parent, std::string name);

  // Reads and shows the page in the file (its charset from its meta tag, else UTF-8).
  // Returns false when the file cannot be read; the viewer is then blank.
  bool Navigate(const std::string& path);
  const std::string& CurrentFile() const { return current_file_; }
  std::string PlainText() const;

  // Asked for each image or style sheet the page names, with the name as
  // written ("cid:..." or a file name); nullopt means there is none, and the
  // page goes without it. A larger answer than the cap is dropped as well.
  std::function<std::optional<std::string>(const std::string& url)> on_resource;
  static constexpr std::size_t kMaxResourceBytes = 16 * 1024 * 1024;

  // A click on an http, https or mailto link, with the address as written;
  // links of any other scheme, and relative ones, do nothing.
  std::function<void(const std::string& url)> on_link_clicked;
  static bool IsFollowableLink(const std::string& url);

 private:
  HtmlViewer(HtmlBrowser* browser, std::string name);

  HtmlBrowser* browser_;
  std::string current_file_;
};

}  // namespace vostrel::gui
