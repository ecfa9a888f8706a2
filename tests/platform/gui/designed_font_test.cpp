// The windows' designed pixel sizes hold their Chinese texts in the
// application's font, and a list cell too narrow for its text shows it whole
// in a tool tip.
#include <QApplication>
#include <QFontInfo>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

#include "platform/gui/event_loop.h"
#include "platform/gui/label.h"
#include "platform/gui/list_view.h"
#include "platform/gui/window.h"

namespace vostrel::gui {
namespace {

class DesignedFont : public ::testing::Test {
 protected:
  // The font is the application's before any window is made, as in the program.
  void SetUp() override {
    InitApplication();
    window_ = std::make_unique<Window>("font test", 0, 0, 500, 300);
    window_->Show();
  }
  std::unique_ptr<Window> window_;
};

int DarkPixels(QWidget* widget, int height) {
  widget->resize(widget->width(), height);
  QImage picture(widget->size(), QImage::Format_RGB32);
  picture.fill(Qt::white);
  widget->render(&picture);
  int dark = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) dark += qGray(picture.pixel(x, y)) < 160 ? 1 : 0;
  return dark;
}

TEST_F(DesignedFont, ATwelvePixelLabelHoldsAChineseLineWhole) {
  const QFontInfo font(QApplication::font());
  EXPECT_EQ(font.family(), "WenQuanYi Micro Hei");
  EXPECT_EQ(font.pixelSize(), 12);
  // The subject strip's label, 12 pixels high: nothing is cut that a taller one shows.
  auto* label = window_->Add<Label>("subject", 0, 0, 192, 12, "邮件主题：简体中文邮件的测试题");
  const int in_designed_height = DarkPixels(label->Widget(), 12);
  EXPECT_GT(in_designed_height, 0);
  EXPECT_EQ(in_designed_height, DarkPixels(label->Widget(), 40));
}

TEST_F(DesignedFont, CutCellShowsItsWholeTextInAToolTip) {
  auto* list = window_->Add<ListView>("list", 0, 0, 400, 200);
  list->AddColumn("日期", 90);
  list->AddColumn("大小", 70);
  const int row = list->AddRow();
  list->SetCell(row, 0, "2013年12月24日10时55分");
  list->SetCell(row, 1, "2048");
  list->ShowPendingRows();
  auto* view = static_cast<QTreeView*>(list->Widget());
  const auto tip_over = [&](int column) {
    const QPoint at = view->visualRect(view->model()->index(row, column)).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  };
  EXPECT_EQ(tip_over(1), "");  // a text that fits has no tip
  EXPECT_EQ(tip_over(0), "2013年12月24日10时55分");
}

}  // namespace
}  // namespace vostrel::gui
