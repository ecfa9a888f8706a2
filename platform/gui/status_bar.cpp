/*
 * Creates one label per pane on a Qt status bar, then sets and reads their texts, reporting each
 * set text through on_text_set.
 */
#include "platform/gui/status_bar.h"

#include <QLabel>
#include <QStatusBar>

#include "platform/gui/detail/qt_text.h"

namespace vostrel::gui {

StatusBar::StatusBar(QStatusBar* bar, const std::vector<int>& pane_widths) : bar_(bar) {
  for (size_t i = 0; i < pane_widths.size(); ++i) {
    auto* pane = new QLabel(bar_);
    pane->setMinimumWidth(pane_widths[i]);
    // The last pane stretches, as the remainder of the bar.
    bar_->addWidget(pane, i + 1 == pane_widths.size() ? 1 : 0);
    panes_.push_back(pane);
  }
  bar_->show();
}

void StatusBar::SetText(int pane, const std::string& text) {
  // Out-of-range panes are ignored, and the callback does not run for them.
  if (pane < 0 || pane >= PaneCount()) return;
  panes_[pane]->setText(detail::ToQt(text));
  if (on_text_set) on_text_set(pane, text);
}

std::string StatusBar::Text(int pane) const {
  if (pane < 0 || pane >= PaneCount()) return {};
  return detail::FromQt(panes_[pane]->text());
}

int StatusBar::Height() const {
  // A hidden bar has no laid-out height, so its size hint stands in, for example before the window
  // first shows.
  return bar_->isVisible() ? bar_->height() : bar_->sizeHint().height();
}

}  // namespace vostrel::gui
