/*
 * Shows the modal attachment properties window, built from a fixed control table. Its labels are
 * filled from the attachment fields held in program state when the window is created. Open and
 * Save find the attachment by the caption of the name label. Each uses a fresh AttachmentLookup
 * that starts at the store's first record, so the first record with that file name is the one
 * used. Save asks for the folder before searching, and Cancel destroys the window.
 */
#include "browser/attachment_properties_window.h"

#include <string>
#include <vector>

#include "browser/attachment_files.h"
#include "core/program.h"
#include "platform/gui/button.h"
#include "platform/gui/dialog_builder.h"
#include "platform/gui/label.h"
#include "platform/gui/modal.h"
#include "platform/gui/window.h"

namespace vostrel::browser {
namespace {

constexpr const char* kGroup = "分组框1";

// Places marked with the group are relative to the group box.
const std::vector<gui::ControlDesign>& PropertiesWindowDesign() {
  using enum gui::ControlKind;
  // Entries naming kGroup are placed relative to the group box, so 标签1 sits at the group's own
  // origin, 0, 0.
  static const std::vector<gui::ControlDesign> design = {
      {kLabel, "附件名标签", 24, 8, 272, 24},
      {kLabel, "标签2", 285, 24, 16, 112},
      {kGroupBox, kGroup, 0, 32, 304, 96},
      {kLabel, "标签1", 0, 0, 16, 112, "", kGroup},
      {kLabel, "标签4", 40, 12, 64, 32, "附件类型：", kGroup},
      {kLabel, "附件类型标签", 112, 12, 168, 32, "", kGroup},
      {kLabel, "标签5", 40, 35, 64, 32, "文件大小：", kGroup},
      {kLabel, "附件大小标签", 112, 35, 168, 32, "", kGroup},
      {kLabel, "标签6", 40, 57, 64, 32, "编码方式：", kGroup},
      {kLabel, "编码方式标签", 112, 57, 168, 32, "", kGroup},
      {kButton, "打开附件按钮", 48, 140, 64, 24, "打开"},
      {kButton, "保存附件按钮", 120, 140, 64, 24, "保存"},
      {kButton, "取消按钮", 192, 140, 64, 24, "取消"},
  };
  return design;
}

void FillLabels(const core::ProgramState& state, const gui::DialogControls& controls) {
  controls.Get<gui::Label>("附件名标签").SetCaption(state.attachment_name_text);
  controls.Get<gui::Label>("附件类型标签").SetCaption(state.attachment_type_text);
  controls.Get<gui::Label>("附件大小标签").SetCaption(std::to_string(state.attachment_size_value));
  controls.Get<gui::Label>("编码方式标签").SetCaption(state.attachment_encoding_text);
}

void OpenNamedAttachment(core::Program& program, const gui::Label& name_label) {
  AttachmentLookup lookup(program);
  if (lookup.Find(name_label.Caption())) OpenCurrentAttachment(program);
}

void SaveNamedAttachment(core::Program& program, const gui::Label& name_label) {
  AttachmentLookup lookup(program);
  const std::optional<std::string> folder = AskSaveFolder(program);
  // The lookup is made before the folder dialog runs, and its position stays at the start whatever
  // that dialog does; a cancel skips the search.
  if (folder && lookup.Find(name_label.Caption())) SaveCurrentAttachment(program, *folder);
}

}  // namespace

void ShowAttachmentPropertiesWindow(core::Program& program) {
  gui::Window window("附件属性", 50, 50, 306, 196);
  const gui::DialogControls controls = gui::BuildDialog(window, PropertiesWindowDesign());
  // The callbacks capture the window, the controls and this label pointer, all locals that stay
  // valid while RunModal runs.
  const gui::Label* name = &controls.Get<gui::Label>("附件名标签");
  // The labels are filled when the window is created, from whatever attachment fields program
  // state holds at that moment.
  window.on_created = [&program, &controls] { FillLabels(program.state, controls); };
  controls.Get<gui::Button>("打开附件按钮").on_click = [&program, name] { OpenNamedAttachment(program, *name); };
  controls.Get<gui::Button>("保存附件按钮").on_click = [&program, name] { SaveNamedAttachment(program, *name); };
  controls.Get<gui::Button>("取消按钮").on_click = [&window] { window.Destroy(); };
  gui::RunModal(window);
}

}  // namespace vostrel::browser
