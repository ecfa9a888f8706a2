/*
 * Provides message boxes, file and folder dialogs, opening of files and addresses, and the
 * clipboard on Qt. The message box maps the toolkit-neutral button sets, icons and results to
 * QMessageBox values and back; mapping the result back also settles an answer when the box closes
 * without a button. Opening runs the xdg-open program when it is found on the search path and
 * falls back to QDesktopServices otherwise. A dialog's result becomes an optional path with native
 * separators, where none means cancelled.
 */
#include "platform/gui/qt_desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

#include "platform/gui/detail/qt_text.h"
#include "platform/os/process.h"

namespace vostrel::gui {
namespace {

using detail::FromQt;
using detail::ToQt;

QMessageBox::StandardButtons ButtonsFor(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      return QMessageBox::Ok;
    case MessageButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::RetryCancel:
      return QMessageBox::Retry | QMessageBox::Cancel;
    case MessageButtons::AbortRetryIgnore:
      return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
  }
  // Reached only for a value outside the enum; Ok alone is the fallback.
  return QMessageBox::Ok;
}

// Used both to set the default button and to match what exec returns.
QMessageBox::StandardButton QtButtonFor(MessageBoxResult result) {
  switch (result) {
    case MessageBoxResult::Ok:
      return QMessageBox::Ok;
    case MessageBoxResult::Cancel:
      return QMessageBox::Cancel;
    case MessageBoxResult::Yes:
      return QMessageBox::Yes;
    case MessageBoxResult::No:
      return QMessageBox::No;
    case MessageBoxResult::Retry:
      return QMessageBox::Retry;
    case MessageBoxResult::Abort:
      return QMessageBox::Abort;
    case MessageBoxResult::Ignore:
      return QMessageBox::Ignore;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon IconFor(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::None:
      return QMessageBox::NoIcon;
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
  }
  // A value outside the enum shows no icon.
  return QMessageBox::NoIcon;
}

// Closing the box with Escape or its close box answers the way Windows does:
// Cancel where there is one, else No where there is one, else the only button.
MessageBoxResult ResultFor(int button, MessageButtons buttons) {
  // Each known result is tried against its Qt button; a return that matches none of them falls
  // through to the rules below.
  for (MessageBoxResult result :
       {MessageBoxResult::Ok, MessageBoxResult::Cancel, MessageBoxResult::Yes, MessageBoxResult::No,
        MessageBoxResult::Retry, MessageBoxResult::Abort, MessageBoxResult::Ignore}) {
    if (button == QtButtonFor(result)) return result;
  }
  if (ButtonsFor(buttons) & QMessageBox::Cancel) return MessageBoxResult::Cancel;
  if (ButtonsFor(buttons) & QMessageBox::No) return MessageBoxResult::No;
  // Reached when neither Cancel nor No is offered, such as Ok alone or Abort, Retry and Ignore.
  return DefaultAnswer(buttons);
}

// The desktop's own opener. It gives up within a moment when there is no
// program for the file or address, with a failure status that the toolkit's
// own call would not see; one still running by then has found a program (it
// may run as long as that program does).
constexpr const char* kOpener = "xdg-open";
// Handed to StartCommandWatched with the command, as the time in milliseconds that the opener is
// watched.
constexpr int kOpenerVerdictMs = 1500;

bool OpenThroughDesktop(const QUrl& target) {
  // Without xdg-open on the path, the toolkit's own opener is used and its result is returned as
  // it is.
  if (QStandardPaths::findExecutable(QString::fromLatin1(kOpener)).isEmpty()) return QDesktopServices::openUrl(target);
  // A local file goes as a plain path and anything else as a fully percent-encoded URL, so a space
  // in a link becomes %20.
  const QString argument = target.isLocalFile() ? target.toLocalFile() : target.toString(QUrl::FullyEncoded);
  return os::StartCommandWatched({kOpener, FromQt(argument)}, kOpenerVerdictMs);
}

std::optional<std::string> Chosen(const QString& path) {
  // Qt's file dialogs return an empty string when cancelled.
  if (path.isEmpty()) return std::nullopt;
  return FromQt(QDir::toNativeSeparators(path));
}

}  // namespace

MessageBoxResult QtDesktop::ShowMessage(const std::string& text, const std::string& caption,
                                        MessageButtons buttons, MessageIcon icon) {
  QMessageBox box(IconFor(icon), ToQt(caption), ToQt(text), ButtonsFor(buttons));
  // Application-modal, so no other window of the program takes input while the box is open.
  box.setWindowModality(Qt::ApplicationModal);
  // Makes the answer DefaultAnswer picks for this set the one Enter gives.
  box.setDefaultButton(QtButtonFor(DefaultAnswer(buttons)));
  // exec runs a local event loop until the box closes.
  return ResultFor(box.exec(), buttons);
}

std::optional<std::string> QtDesktop::OpenFileDialog(const std::string& title,
                                                     const std::string& filter) {
  return Chosen(QFileDialog::getOpenFileName(nullptr, ToQt(title), QString(), ToQt(filter)));
}

std::optional<std::string> QtDesktop::SaveFileDialog(const std::string& title,
                                                     const std::string& suggested_name,
                                                     const std::string& filter) {
  return Chosen(
      QFileDialog::getSaveFileName(nullptr, ToQt(title), ToQt(suggested_name), ToQt(filter)));
}

std::optional<std::string> QtDesktop::FolderDialog(const std::string& title) {
  return Chosen(QFileDialog::getExistingDirectory(nullptr, ToQt(title)));
}

bool QtDesktop::OpenWithAssociatedProgram(const std::string& path) {
  // A local path becomes a file URL, which OpenThroughDesktop turns back into a path for xdg-open.
  return OpenThroughDesktop(QUrl::fromLocalFile(ToQt(path)));
}

bool QtDesktop::StartWebBrowser(const std::string& url) { return OpenThroughDesktop(QUrl(ToQt(url))); }

void QtDesktop::SetClipboardText(const std::string& text) {
  // Uses the standard clipboard mode of QClipboard, not the selection.
  QApplication::clipboard()->setText(ToQt(text));
}

std::string QtDesktop::ClipboardText() { return FromQt(QApplication::clipboard()->text()); }

}  // namespace vostrel::gui
