/*
 * Builds the modal find window from a static control table and gathers typed pointers to its
 * controls into a FindForm. The buttons and check boxes get handlers that capture that form by
 * reference. The start button reads the form into SearchCriteria and hands them, with the result
 * list, to StartSearch. The new-search button clears the texts and ticks, and each date check box
 * enables its own date box. The form and the handlers live on OpenFindMailWindow's stack, so they
 * must stay valid until RunModal returns.
 */
#include "manage/find_mail_window.h"

#include <optional>
#include <vector>

#include "core/program.h"
#include "manage/find_search.h"
#include "platform/gui/button.h"
#include "platform/gui/check_box.h"
#include "platform/gui/date_box.h"
#include "platform/gui/dialog_builder.h"
#include "platform/gui/list_view.h"
#include "platform/gui/modal.h"
#include "platform/os/local_time.h"

namespace vostrel::manage {
namespace {

constexpr const char* kGroup = "分组框1";
constexpr int64_t kDaySeconds = 86400;

// Table order is also the tab order.
const std::vector<gui::ControlDesign>& FindMailWindowDesign() {
  using enum gui::ControlKind;
  // Built once on the first call and shared by every find window opened later; the rows inside the
  // group box name kGroup as their parent.
  static const std::vector<gui::ControlDesign> design = {
      {kGroupBox, kGroup, 8, 8, 440, 112},
      {kLabel, "标签1", 12, 16, 60, 20, "发件人：", kGroup},
      {kEditBox, "发件人编辑框", 77, 16, 352, 20, "", kGroup},
      {kLabel, "标签3", 12, 36, 60, 20, "主题：", kGroup},
      {kEditBox, "主题编辑框", 77, 38, 352, 20, "", kGroup},
      {kLabel, "标签4", 12, 58, 60, 20, "邮件内容：", kGroup},
      {kEditBox, "邮件内容编辑框", 77, 60, 352, 20, "", kGroup},
      {kCheckBox, "从时间选择框", 8, 82, 80, 20, "收到时间从", kGroup},
      {kDateBox, "从日期框", 93, 82, 107, 20, "", kGroup},
      {kCheckBox, "到时间选择框", 200, 82, 32, 20, "到", kGroup},
      {kDateBox, "到日期框", 237, 82, 112, 20, "", kGroup},
      {kCheckBox, "附件选择框", 360, 82, 72, 20, "有附件", kGroup},
      {kButton, "开始查找按钮", 132, 127, 88, 24, "开始查找"},
      {kButton, "新搜索按钮", 236, 127, 88, 24, "新搜索"},
      {kListView, "显示邮件列表框", 8, 160, 440, 182, "", "", {},
       {{"", 50}, {"名字", 100}, {"主题", 200}, {"日期", 90}, {"大小", 70}, {"附件", 50}}},
  };
  return design;
}

// Non-owning pointers to controls held by the window's DialogControls; they are valid only while
// that window and its controls exist.
struct FindForm {
  gui::EditBox* sender;
  gui::EditBox* subject;
  gui::EditBox* content;
  gui::CheckBox* from_check;
  gui::DateBox* from_box;
  gui::CheckBox* to_check;
  gui::DateBox* to_box;
  gui::CheckBox* attachment_check;
  gui::ListView* results;
};

FindForm FormOf(const gui::DialogControls& c) {
  return {&c.Get<gui::EditBox>("发件人编辑框"), &c.Get<gui::EditBox>("主题编辑框"),
          &c.Get<gui::EditBox>("邮件内容编辑框"), &c.Get<gui::CheckBox>("从时间选择框"),
          &c.Get<gui::DateBox>("从日期框"),       &c.Get<gui::CheckBox>("到时间选择框"),
          &c.Get<gui::DateBox>("到日期框"),       &c.Get<gui::CheckBox>("附件选择框"),
          &c.Get<gui::ListView>("显示邮件列表框")};
}

// A date step follows its check box alone, whatever its date box shows.
SearchCriteria ReadCriteria(const FindForm& form) {
  SearchCriteria criteria;
  criteria.sender = form.sender->Text();
  criteria.subject = form.subject->Text();
  criteria.content = form.content->Text();
  criteria.has_attachments = form.attachment_check->IsChecked();
  if (form.from_check->IsChecked()) criteria.from = form.from_box->Date();
  if (form.to_check->IsChecked()) criteria.to = form.to_box->Date();
  return criteria;
}

// Called again after SetChecked in ResetSearchForm as well as from on_click, so each date box's
// enabled state follows its check box in both cases.
void ToggleFromDate(const FindForm& form) { form.from_box->SetEnabled(form.from_check->IsChecked()); }
void ToggleToDate(const FindForm& form) { form.to_box->SetEnabled(form.to_check->IsChecked()); }

// The results and the dates stay.
void ResetSearchForm(const FindForm& form) {
  for (gui::EditBox* box : {form.sender, form.subject, form.content}) box->SetText("");
  for (gui::CheckBox* check : {form.from_check, form.to_check, form.attachment_check}) check->SetChecked(false);
  ToggleFromDate(form);
  ToggleToDate(form);
  form.sender->SetFocus();
}

// Nothing ticked; the range runs from today's midnight to tomorrow's, which
// holds all of today since both bounds are exclusive.
void SetOpeningState(const FindForm& form) {
  const DateTime now = os::LocalNow();
  // Rounds down to a whole day, and the double modulo keeps the remainder non-negative before
  // zero. 90000 gives 90000 - 3600 = 86400; -3600 gives (-3600 % 86400 + 86400) % 86400 = 82800,
  // so -86400.
  const DateTime today{now.seconds - ((now.seconds % kDaySeconds) + kDaySeconds) % kDaySeconds};
  form.from_box->SetDate(today);
  form.to_box->SetDate(DateTime{today.seconds + kDaySeconds});
  ToggleFromDate(form);
  ToggleToDate(form);
}

}  // namespace

void OpenFindMailWindow(core::Program& program) {
  gui::Window window("查找邮件...", 50, 50, 461, 394);
  const gui::DialogControls controls = gui::BuildDialog(window, FindMailWindowDesign());
  window.AddStatusBar({455});
  const FindForm form = FormOf(controls);
  // Sets both dates and disables both date boxes before the window runs, since no check box starts
  // ticked.
  SetOpeningState(form);
  // The criteria are read at each click, so a search uses the form as it stands then. StartSearch
  // clears the result list before it fills it again.
  controls.Get<gui::Button>("开始查找按钮").on_click = [&program, &form] {
    StartSearch(program, ReadCriteria(form), *form.results);
  };
  controls.Get<gui::Button>("新搜索按钮").on_click = [&form] { ResetSearchForm(form); };
  form.from_check->on_click = [&form] { ToggleFromDate(form); };
  form.to_check->on_click = [&form] { ToggleToDate(form); };
  gui::RunModal(window);
}

}  // namespace vostrel::manage
