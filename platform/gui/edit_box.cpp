/*
 * Backs an EditBox with a single-line or a multi-line Qt editor, chosen by the style's multi_line
 * flag. Exactly one of line_ and text_ is non-null, and each method branches on text_. The private
 * Editor constructor lets the widget be created once and handed both to Control, which watches
 * mouse events on the multi-line editor's viewport, and to the body, which casts it back.
 */
#include "platform/gui/edit_box.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

#include "platform/gui/detail/qt_text.h"

namespace vostrel::gui {
namespace {

QWidget* NewEditor(QWidget* parent, const EditBoxStyle& style) {
  if (style.multi_line) return new QPlainTextEdit(parent);
  return new QLineEdit(parent);
}

QWidget* MouseTarget(QWidget* editor) {
  auto* text = qobject_cast<QPlainTextEdit*>(editor);
  return text != nullptr ? text->viewport() : editor;
}

}  // namespace

EditBox::EditBox(QWidget* parent, std::string name, EditBoxStyle style)
    : EditBox(Editor{NewEditor(parent, style)}, std::move(name), style) {}

EditBox::EditBox(Editor editor, std::string name, const EditBoxStyle& style)
    : Control(std::move(name), editor.widget, MouseTarget(editor.widget)) {
  // Whichever cast fails leaves its pointer null, and that is what records the kind of editor.
  line_ = qobject_cast<QLineEdit*>(Widget());
  text_ = qobject_cast<QPlainTextEdit*>(Widget());
  if (text_ != nullptr) {
    QObject::connect(text_, &QPlainTextEdit::textChanged, [this] {
      if (on_changed) on_changed();
    });
  } else {
    // Only single-line boxes take the password style; a multi-line box ignores it.
    if (style.password) {
      line_->setEchoMode(QLineEdit::Password);
      // The mask is the style's choice (often a dot); the design shows "*". A
      // style sheet of the box's own wins over the skin's.
      line_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    QObject::connect(line_, &QLineEdit::textChanged, [this] {
      if (on_changed) on_changed();
    });
  }
  SetReadOnly(style.read_only);
}

std::string EditBox::Text() const {
  return detail::FromQt(text_ != nullptr ? text_->toPlainText() : line_->text());
}

std::string EditBox::DisplayedText() const {
  return detail::FromQt(text_ != nullptr ? text_->toPlainText() : line_->displayText());
}

void EditBox::SetText(const std::string& text) {
  QString value = detail::ToQt(text);
  // Done for both kinds, so "a\r\nb" gives two lines in a multi-line box and a single line break
  // in a single-line one.
  value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (text_ != nullptr) {
    text_->setPlainText(value);
  } else {
    line_->setText(value);
  }
}

std::string EditBox::SelectedText() const {
  if (text_ == nullptr) return detail::FromQt(line_->selectedText());
  QString selected = text_->textCursor().selectedText();
  // The cursor reports line breaks in a selection as the paragraph separator; turning them back
  // gives the "\n" that Text uses.
  selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return detail::FromQt(selected);
}

void EditBox::Select(int start, int length) {
  if (text_ == nullptr) {
    line_->setSelection(start, length);
    return;
  }
  QTextCursor cursor = text_->textCursor();
  // characterCount counts the document's closing paragraph separator, so end is the last cursor
  // position. For "abc" it is 4 - 1 = 3, and Select(2, 10) selects from 2 to 3.
  const int end = static_cast<int>(text_->document()->characterCount()) - 1;
  cursor.setPosition(std::clamp(start, 0, end));
  cursor.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
  text_->setTextCursor(cursor);
}

bool EditBox::IsReadOnly() const {
  return text_ != nullptr ? text_->isReadOnly() : line_->isReadOnly();
}

void EditBox::SetReadOnly(bool read_only) {
  if (text_ != nullptr) {
    text_->setReadOnly(read_only);
  } else {
    line_->setReadOnly(read_only);
  }
}

}  // namespace vostrel::gui
