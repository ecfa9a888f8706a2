/*
 * Wraps a date editor with a calendar pop-up as a Control, showing days as yyyy-MM-dd from year
 * 100 to 9999. Date and SetDate convert between the editor's day and DateTime through CivilTime.
 */
#include "platform/gui/date_box.h"

#include <QDate>
#include <QDateEdit>

namespace vostrel::gui {

DateBox::DateBox(QWidget* parent, std::string name)
    : Control(std::move(name), new QDateEdit(parent)), edit_(static_cast<QDateEdit*>(Widget())) {
  edit_->setCalendarPopup(true);
  edit_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  edit_->setMinimumDate(QDate(100, 1, 1));
  edit_->setMaximumDate(QDate(9999, 12, 31));
}

DateTime DateBox::Date() const {
  // Only year, month and day are filled in, so any time of day comes from CivilTime's other
  // fields.
  const QDate date = edit_->date();
  CivilTime civil;
  civil.year = date.year();
  civil.month = date.month();
  civil.day = date.day();
  return ToDateTime(civil);
}

void DateBox::SetDate(DateTime date) {
  const CivilTime civil = ToCivil(date);
  edit_->setDate(QDate(static_cast<int>(civil.year), civil.month, civil.day));
}

bool DateBox::IsEnabled() const { return edit_->isEnabled(); }

void DateBox::SetEnabled(bool enabled) { edit_->setEnabled(enabled); }

}  // namespace vostrel::gui
