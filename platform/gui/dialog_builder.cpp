/*
 * Turns a table of ControlDesign rows into controls on a Window and indexes them by name in
 * DialogControls, so that callers, and later rows, can look them up by name and kind. BuildDialog
 * walks the table once, in order, so a row that names a group can only use a group box from an
 * earlier row.
 */
#include "platform/gui/dialog_builder.h"

#include <cstdio>
#include <cstdlib>

#include "platform/gui/button.h"
#include "platform/gui/check_box.h"
#include "platform/gui/date_box.h"
#include "platform/gui/group_box.h"
#include "platform/gui/label.h"
#include "platform/gui/list_view.h"

namespace vostrel::gui {
namespace {

Control* Create(Window& window, const ControlDesign& d, int left, int top) {
  switch (d.kind) {
    case ControlKind::kLabel:
      return window.Add<Label>(d.name, left, top, d.width, d.height, d.caption);
    case ControlKind::kEditBox:
      return window.Add<EditBox>(d.name, left, top, d.width, d.height, d.edit_style);
    case ControlKind::kButton:
      return window.Add<Button>(d.name, left, top, d.width, d.height, d.caption);
    case ControlKind::kCheckBox:
      return window.Add<CheckBox>(d.name, left, top, d.width, d.height, d.caption);
    case ControlKind::kDateBox:
      return window.Add<DateBox>(d.name, left, top, d.width, d.height);
    case ControlKind::kGroupBox:
      return window.Add<GroupBox>(d.name, left, top, d.width, d.height, d.caption);
    case ControlKind::kListView: {
      auto* list = window.Add<ListView>(d.name, left, top, d.width, d.height);
      for (const ColumnDesign& column : d.columns) list->AddColumn(column.title, column.width);
      return list;
    }
  }
  return nullptr;
}

}  // namespace

// A later control with the same name replaces the earlier one in the index.
void DialogControls::Add(Control* control) { by_name_[control->Name()] = control; }

Control* DialogControls::Find(const std::string& name) const {
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : found->second;
}

void DialogControls::MissingControl(const std::string& name) {
  // The message goes to standard error before the abort, so Get never returns a reference through
  // a null pointer.
  std::fprintf(stderr, "dialog design has no control \"%s\" of the kind asked for\n", name.c_str());
  std::abort();
}

DialogControls BuildDialog(Window& window, const std::vector<ControlDesign>& design) {
  DialogControls controls;
  for (const ControlDesign& d : design) {
    int left = d.left;
    int top = d.top;
    if (!d.group.empty()) {
      // Get ends the program if the group is missing, comes later in the table, or is not a group
      // box. The group's position is added to the row's own: a group at (10, 20) and a row at (5,
      // 8) put the control at (15, 28).
      const GroupBox& group = controls.Get<GroupBox>(d.group);
      left += group.Left();
      top += group.Top();
    }
    controls.Add(Create(window, d, left, top));
  }
  return controls;
}

}  // namespace vostrel::gui
