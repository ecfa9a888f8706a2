/*
 * Shows a mail's raw source in a modal window built from a static control table and fills it from
 * the program state once the window is created. A RawMessageView on ShowRawMessageWindow's stack
 * holds the decoded source, the box's text as first set and the file name chosen last. That lets a
 * second save in the same window start from the previous file. The save button asks for a path and
 * writes the bytes RawSourceToSave picks.
 */
#include "manage/raw_message_window.h"

#include <optional>
#include <string>
#include <vector>

#include "core/program.h"
#include "manage/export_file_name.h"
#include "manage/raw_message_source.h"
#include "platform/gui/button.h"
#include "platform/gui/dialog_builder.h"
#include "platform/gui/edit_box.h"
#include "platform/gui/label.h"
#include "platform/gui/modal.h"
#include "platform/gui/window.h"
#include "platform/os/files.h"

namespace vostrel::manage {
namespace {

const std::vector<gui::ControlDesign>& RawMessageWindowDesign() {
  using enum gui::ControlKind;
  static const std::vector<gui::ControlDesign> design = {
      {kLabel, "标签1", 8, 0, 376, 24},
      {kEditBox, "编辑框1", 8, 24, 408, 320, "", "", gui::EditBoxStyle{.multi_line = true}},
      {kButton, "另存为按钮", 104, 352, 96, 24, "另存为"},
      {kButton, "关闭按钮", 216, 352, 88, 24, "关闭"},
  };
  return design;
}

// What the window shows, and the file its save dialog chose last.
struct RawMessageView {
  ShownRawSource shown;
  std::string unedited_text;  // the box's text right after it was filled
  std::string file_name;
};

void FillControls(const core::ProgramState& state, const gui::DialogControls& controls, RawMessageView& view) {
  controls.Get<gui::Label>("标签1").SetCaption(state.raw_message_subject + kRawMessageLabelSuffix);
  gui::EditBox& box = controls.Get<gui::EditBox>("编辑框1");
  view.shown = ShowRawSource(state.raw_message_text);
  box.SetText(view.shown.text);
  // Read back from the box rather than taken from shown.text, so an unedited box compares equal to
  // this value even if the box changed the text as it stored it.
  view.unedited_text = box.Text();
}

std::optional<std::string> AskFile(core::Program& program, RawMessageView& view) {
  const std::optional<std::string> chosen = program.desktop.SaveFileDialog("", view.file_name, kRawMessageFilter);
  if (!chosen || chosen->empty()) return std::nullopt;
  view.file_name = WithDefaultExtension(*chosen, kTextFileExtension);
  return view.file_name;
}

void SaveRawMessage(core::Program& program, RawMessageView& view, const gui::EditBox& box) {
  const std::optional<std::string> path = AskFile(program, view);
  // A cancelled dialog leaves path empty, so saved is false and the failure message shows.
  const bool saved =
      path && os::WriteWholeFile(*path, RawSourceToSave(program.state.raw_message_text, view.shown,
                                                         view.unedited_text, box.Text()));
  program.ShowMessage(saved ? kRawSavedMessage : kRawSaveFailedMessage, gui::MessageButtons::Ok,
                      gui::MessageIcon::Information);
}

}  // namespace

void ShowRawMessageWindow(core::Program& program) {
  gui::Window window(kRawMessageTitle, 50, 50, 429, 414);
  const gui::DialogControls controls = gui::BuildDialog(window, RawMessageWindowDesign());
  RawMessageView view;
  const gui::EditBox* box = &controls.Get<gui::EditBox>("编辑框1");
  // Filling is left to on_created, and it must run before any save, because RawSourceToSave
  // compares the box's text with view.unedited_text.
  window.on_created = [&program, &controls, &view] { FillControls(program.state, controls, view); };
  controls.Get<gui::Button>("另存为按钮").on_click = [&program, &view, box] { SaveRawMessage(program, view, *box); };
  controls.Get<gui::Button>("关闭按钮").on_click = [&window] { window.Destroy(); };
  gui::RunModal(window);
}

}  // namespace vostrel::manage
