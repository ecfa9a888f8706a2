/*
 * Runs the compose window as a modal dialog built from a control table. Its boxes are looked up by
 * name, filled from the account and the reply state once the window exists, and read back into a
 * ComposedMail when it is sent or saved. Files added here live in program state as pending
 * attachments, cleared before and after the modal run, so they belong only to this window.
 * Handlers capture locals by reference, which holds because RunModal returns before those locals
 * end.
 */
#include "compose/compose_window.h"

#include <optional>
#include <string>
#include <vector>

#include "compose/attachment_file.h"
#include "compose/reply_greeting.h"
#include "compose/save_mail.h"
#include "core/program.h"
#include "core/store_schemas.h"
#include "platform/gui/busy_wait.h"
#include "platform/gui/button.h"
#include "platform/gui/dialog_builder.h"
#include "platform/gui/list_view.h"
#include "platform/gui/modal.h"
#include "platform/os/local_time.h"

namespace vostrel::compose {
namespace {

// Table order is also the tab order: to, copy, blind copy, subject, text.
const std::vector<gui::ControlDesign>& ComposeWindowDesign() {
  using enum gui::ControlKind;
  // Built once. Its names are the keys BoxesOf and the button bindings look up, so renaming an
  // entry here breaks those lookups.
  static const std::vector<gui::ControlDesign> design = {
      {kLabel, "标签1", 8, 8, 56, 24, "收件人："},
      {kEditBox, "收件人编辑框", 64, 8, 300, 24},
      {kLabel, "标签2", 8, 35, 56, 24, "抄送："},
      {kEditBox, "抄送编辑框", 64, 36, 300, 24},
      {kLabel, "标签3", 8, 62, 56, 24, "暗送："},
      {kEditBox, "暗送编辑框", 64, 64, 300, 24},
      {kLabel, "标签4", 8, 89, 56, 24, "主题："},
      {kEditBox, "主题编辑框", 64, 92, 300, 24},
      // Several lines, wrapped at the box's width.
      {kEditBox, "内容编辑框", 5, 128, 456, 120, "", "", {.multi_line = true}},
      {kListView, "显示附件列表框", 5, 256, 456, 80, "", "", {}, {{"序号", 50}, {"附件", 400}}},
      {kButton, "发送邮件按钮", 376, 24, 88, 24, "发送"},
      {kButton, "保存邮件按钮", 376, 60, 88, 24, "保存"},
      {kButton, "添加附件按钮", 376, 96, 88, 24, "附件"},
  };
  return design;
}

struct ComposeBoxes {
  gui::EditBox* to = nullptr;
  gui::EditBox* cc = nullptr;
  gui::EditBox* bcc = nullptr;
  gui::EditBox* subject = nullptr;
  gui::EditBox* body = nullptr;
  gui::ListView* attachments = nullptr;
};

// The pointers point into the dialog's controls and stay valid only while the window lives.
ComposeBoxes BoxesOf(const gui::DialogControls& controls) {
  return {&controls.Get<gui::EditBox>("收件人编辑框"), &controls.Get<gui::EditBox>("抄送编辑框"),
          &controls.Get<gui::EditBox>("暗送编辑框"),   &controls.Get<gui::EditBox>("主题编辑框"),
          &controls.Get<gui::EditBox>("内容编辑框"),   &controls.Get<gui::ListView>("显示附件列表框")};
}

// The box holds lines; a mail's text has CR LF between them.
std::string WithCrLf(const std::string& lines) {
  // Puts a CR before every LF, so "a\nb" becomes "a\r\nb".
  std::string text;
  text.reserve(lines.size());
  for (char c : lines) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// Only the body is converted; the header boxes are single-line.
core::ComposedMail ReadMail(const ComposeBoxes& boxes) {
  return {boxes.to->Text(), boxes.cc->Text(), boxes.bcc->Text(), boxes.subject->Text(), WithCrLf(boxes.body->Text())};
}

// The window's creation: the account's address, then the reply pre-fill.
void FillComposeWindow(core::Program& program, const ComposeBoxes& boxes) {
  core::ProgramState& state = program.state;
  program.stores.SelectStore(core::kAccountAlias);
  state.current_address = program.stores.ReadText(core::kAddress);
  // An empty reply address marks a new mail, so only the sender's address is loaded.
  if (state.reply_address.empty()) return;
  boxes.to->SetText(state.reply_address);
  boxes.subject->SetText("Re:  " + state.reply_subject);
  // The greeting is built from the reply address, the quoted text, the account's own address and
  // the local time now.
  boxes.body->SetText(ReplyGreeting(state.reply_address, state.reply_body, state.current_address, os::LocalNow()));
}

// A cancelled dialog changes nothing. A file that cannot be read shows an error and adds nothing.
void AddAttachment(core::Program& program, gui::ListView& list) {
  const std::optional<std::string> path = program.desktop.OpenFileDialog("", "");
  if (!path) return;
  std::optional<core::PendingAttachment> file = ReadAttachmentFile(*path);
  if (!file) {
    program.ShowMessage("添加附件失败！", gui::MessageButtons::Ok, gui::MessageIcon::Error, "失败");
    return;
  }
  // List rows and pending attachments are appended together, so row i shows attachment i, numbered
  // i + 1 with its full path.
  program.state.pending_attachments.push_back(std::move(*file));
  const int row = list.AddRow();
  list.SetCell(row, 0, std::to_string(row + 1));
  list.SetCell(row, 1, *path);
}

}  // namespace

void ShowComposeWindow(core::Program& program) {
  gui::Window window("写邮件", 50, 50, 472, 364);
  const gui::DialogControls controls = gui::BuildDialog(window, ComposeWindowDesign());
  const ComposeBoxes boxes = BoxesOf(controls);
  // Clears files left from an earlier window before this one can add or send any.
  program.state.pending_attachments.clear();
  window.on_created = [&program, &boxes] { FillComposeWindow(program, boxes); };
  controls.Get<gui::Button>("发送邮件按钮").on_click = [&program, &boxes, &window] {
    // With no send command set, the click does nothing.
    if (!program.commands.send_composed_mail) return;
    // The send waits on the network: meanwhile this window paints but takes
    // no input, so the mail and its files cannot change or go twice at once.
    const gui::BusyWait busy(window, {});
    program.commands.send_composed_mail(ReadMail(boxes));
  };
  controls.Get<gui::Button>("保存邮件按钮").on_click = [&program, &boxes] {
    SaveComposedMail(program, ReadMail(boxes));
  };
  controls.Get<gui::Button>("添加附件按钮").on_click = [&program, &boxes] { AddAttachment(program, *boxes.attachments); };
  gui::RunModal(window);
  // Drops the files' bytes once the window has closed.
  program.state.pending_attachments.clear();
}

}  // namespace vostrel::compose
