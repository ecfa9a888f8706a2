/*
 * Blocks input to one window while a long task runs, letting only chosen menu items through.
 * BusyWait installs an application-wide event filter when it is built and removes it when
 * destroyed, so input is held back for exactly its lifetime. The task calls LetEventsRun so the
 * event loop can paint and deliver whatever the filter passes. Paints, timers, other windows and
 * the menu bar pass, and open menus can be browsed. Input to the window's own controls is blocked,
 * as are shortcuts and menu choices that are not allowed.
 */
#include "platform/gui/busy_wait.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSet>

#include "platform/gui/menu.h"
#include "platform/gui/window.h"

namespace vostrel::gui {

class BusyWait::InputFilter : public QObject {
 public:
  // Null entries are skipped, and items are matched by their QAction.
  InputFilter(QWidget* window, const std::vector<const MenuItem*>& let_through) : window_(window) {
    for (const MenuItem* item : let_through)
      if (item != nullptr) allowed_.insert(item->Action());
  }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Shortcut:
        // Returning true from eventFilter swallows the event, so each case returns the opposite of
        // whether it is allowed.
        return !ShortcutAllowed(target);
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::InputMethod:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::TabletMove:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return !InputAllowed(target, event);
      default:
        return false;  // paints, timers, geometry, and the close box
    }
  }

 private:
  bool ShortcutAllowed(QObject* target) const {
    if (auto* action = qobject_cast<QAction*>(target)) return allowed_.contains(action);
    // The menu bar's own mnemonics (Alt+F) only open a menu.
    return qobject_cast<QMenuBar*>(target) != nullptr;
  }

  bool InputAllowed(QObject* target, QEvent* event) const {
    auto* widget = qobject_cast<QWidget*>(target);
    if (widget == nullptr) return true;  // reaches a widget next, filtered there
    if (auto* menu = qobject_cast<QMenu*>(widget)) return MenuInputAllowed(menu, event);
    // Any widget inside a menu bar, up to its top-level window, lets input through so menus can be
    // opened.
    for (QWidget* w = widget; w != nullptr && !w->isWindow(); w = w->parentWidget())
      if (qobject_cast<QMenuBar*>(w) != nullptr) return true;
    // Other windows, such as the tray icon's, only open the menus.
    return widget->window() != window_;
  }

  // In an open menu a person may move about freely, but only an allowed item
  // may be chosen.
  bool MenuInputAllowed(QMenu* menu, QEvent* event) const {
    switch (event->type()) {
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        const QAction* action = menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // A release over empty space, a separator or a submenu entry only moves about; a plain
        // item must be allowed.
        return action == nullptr || action->menu() != nullptr || allowed_.contains(action);
      }
      case QEvent::KeyPress:
        return MenuKeyAllowed(menu, static_cast<QKeyEvent*>(event));
      default:
        return true;
    }
  }

  bool MenuKeyAllowed(QMenu* menu, QKeyEvent* key) const {
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
      case Qt::Key_Select:
        // These keys choose the highlighted item, so they pass only when nothing is highlighted or
        // the highlighted item is allowed.
        return menu->activeAction() == nullptr || allowed_.contains(menu->activeAction());
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Escape:
      case Qt::Key_Alt:
        return true;
      default:
        return ChoosesAllowedItem(menu, key);
    }
  }

  // A letter chooses the item it is the accelerator of.
  bool ChoosesAllowedItem(QMenu* menu, QKeyEvent* key) const {
    // A key with no text, such as a function key, is refused in an open menu.
    if (key->text().isEmpty()) return false;
    const QChar letter = key->text().at(0).toUpper();
    // The first loop refuses the letter if any item bearing it as its mnemonic is not allowed. So
    // a letter shared by several items passes only when all of them are allowed, and a letter no
    // item bears is refused by the final return.
    for (QAction* action : menu->actions()) {
      const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
      if (!mnemonic.isEmpty() && mnemonic[0].key() == letter.unicode() && !allowed_.contains(action)) return false;
    }
    for (QAction* action : menu->actions()) {
      const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
      if (!mnemonic.isEmpty() && mnemonic[0].key() == letter.unicode()) return true;
    }
    return false;
  }

  QWidget* window_;
  QSet<const QAction*> allowed_;
};

BusyWait::BusyWait(Window& window, std::vector<const MenuItem*> let_through)
    : filter_(std::make_unique<InputFilter>(window.Widget(), let_through)) {
  QCoreApplication::instance()->installEventFilter(filter_.get());
}

BusyWait::~BusyWait() { QCoreApplication::instance()->removeEventFilter(filter_.get()); }

// Handles the events already pending and returns without waiting for more, so the task must call
// it often for the window to stay painted.
void BusyWait::LetEventsRun() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace vostrel::gui
