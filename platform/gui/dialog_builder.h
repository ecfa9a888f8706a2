#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/gui/control.h"
#include "platform/gui/edit_box.h"
#include "platform/gui/window.h"

namespace vostrel::gui {

enum class ControlKind { kLabel, kEditBox, kButton, kCheckBox, kDateBox, kGroupBox, kListView };

struct ColumnDesign {
  std::string title;
  int width = 0;
};

// One control of a dialog as it was designed.
struct ControlDesign {
  ControlKind kind = ControlKind::kLabel;
  std::string name;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::string caption{};  // labels, buttons, check boxes and group boxes
  // The group box, by name and earlier in the table, that the position is
  // relative to; empty for a position in the window's client area.
  std::string group{};
  EditBoxStyle edit_style{};            // edit boxes
  std::vector<ColumnDesign> columns{};  // list views
};

// The controls a design made, by name. The window owns them.
class DialogControls {
 public:
  void Add(Control* control);
  // The control of that name and kind. A name or kind the design lacks is a
  // fault of the program, so it ends the program with a message.
  template <class T>
  T& Get(const std::string& name) const {
    T* control = dynamic_cast<T*>(Find(name));
    if (control == nullptr) MissingControl(name);
    return *control;
  }
  Control* Find(const std::string& name) const;

 private:
  [[noreturn]] static void MissingControl(const std::string& name);
  std::map<std::string, Control*> by_name_;
};

// Creates the designed controls on the window in table order, each at its
// designed place; a control made later lies above the ones made before it.
// Controls of a group box are not its children: they sit in the window over it.
DialogControls BuildDialog(Window& window, const std::vector<ControlDesign>& design);

}  // namespace vostrel::gui
