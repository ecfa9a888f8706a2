#include "platform/gui/tray_icon.h"

#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <algorithm>
#include <optional>

#include "platform/gui/detail/event_filter.h"
#include "platform/gui/detail/qt_text.h"
#include "platform/gui/menu.h"

namespace vostrel::gui {
namespace {

std::optional<TrayEvent> EventFor(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      return TrayEvent::LeftButtonUp;
    case QSystemTrayIcon::DoubleClick:
      return TrayEvent::LeftDoubleClick;
    case QSystemTrayIcon::Context:
      return TrayEvent::RightButtonUp;
    default:  // the middle button and unknown reasons are not reported
      return std::nullopt;
  }
}

// The open menu holds the mouse, so a press on the icon reaches the menu, which
// would close as for any press outside it.
bool IsPressOn(const QRect& icon, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
  return icon.contains(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
}

}  // namespace

TrayIcon::TrayIcon() : tray_(std::make_unique<QSystemTrayIcon>()) {
  QObject::connect(tray_.get(), &QSystemTrayIcon::activated,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     const std::optional<TrayEvent> event = EventFor(reason);
                     if (event && shown_ && on_activated) on_activated(*event);
                   });
}

TrayIcon::~TrayIcon() { Remove(); }

void TrayIcon::Set(const std::string& icon, const std::string& tip) {
  icon_ = icon;
  tip_ = tip;
  shown_ = true;
  tray_->setIcon(QIcon(detail::PixmapFromBytes(icon)));
  tray_->setToolTip(detail::ToQt(tip));
  if (QSystemTrayIcon::isSystemTrayAvailable()) tray_->show();
}

void TrayIcon::Remove() {
  shown_ = false;
  if (tray_) tray_->hide();
}

void TrayIcon::PopUp(Menu& menu) {
  QMenu* qt_menu = menu.QtMenu();
  if (std::find(watched_menus_.begin(), watched_menus_.end(), qt_menu) == watched_menus_.end()) {
    watched_menus_.push_back(qt_menu);
    // Owned by the tray icon: it stops watching when the icon goes.
    auto* filter = new detail::EventFilter(tray_.get(), [this](QObject*, QEvent* event) {
      return IsPressOn(tray_->geometry(), event);
    });
    filter->Watch(qt_menu);
  }
  menu.Popup();
}

}  // namespace vostrel::gui
