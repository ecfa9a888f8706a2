/*
 * Builds the account settings window from a fixed control design, gathers its five edit boxes into
 * an AccountSettingsBoxes, and wires the window's events to the account settings functions.
 * Creation fills the boxes from the account store. The OK button saves, and closes the window only
 * when every box has text. Cancel closes without writing, and every close rebuilds the folder
 * tree. The handlers capture locals by reference, so they rely on RunModal not returning while the
 * window can still run them.
 */
#include "accounts/account_settings_window.h"

#include <vector>

#include "accounts/account_settings.h"
#include "core/program.h"
#include "platform/gui/button.h"
#include "platform/gui/dialog_builder.h"
#include "platform/gui/modal.h"

namespace vostrel::accounts {
namespace {

// Every label and edit box names this group box as its parent; the two buttons name none.
constexpr const char* kGroup = "分组框1";

// Places inside the group box are relative to it.
const std::vector<gui::ControlDesign>& AccountWindowDesign() {
  using enum gui::ControlKind;
  // As a function-local static, the design is built on the first call and reused by reference each
  // time the window opens.
  static const std::vector<gui::ControlDesign> design = {
      {kGroupBox, kGroup, 8, 8, 448, 224, "设置"},
      {kLabel, "发送邮件服务器标签", 16, 16, 160, 20, "发送邮件服务器（SMTP）：", kGroup},
      {kEditBox, "发送邮件服务器编辑框", 16, 40, 416, 20, "", kGroup},
      {kLabel, "标签2", 208, 16, 208, 24, "例子：smtp.example.cn", kGroup},
      {kLabel, "标签4", 16, 64, 160, 20, "接收邮件服务器（POP3）：", kGroup},
      {kEditBox, "接收邮件服务器编辑框", 16, 88, 416, 20, "", kGroup},
      {kLabel, "标签3", 208, 64, 208, 24, "例子：pop.example.cn", kGroup},
      {kLabel, "标签5", 16, 112, 160, 20, "POP3邮箱帐号：", kGroup},
      {kEditBox, "POP3邮箱帐号编辑框", 16, 136, 416, 20, "", kGroup},
      {kLabel, "标签7", 208, 112, 184, 24, "例子：xiaoming@example.cn", kGroup},
      {kLabel, "标签6", 16, 160, 160, 20, "密码：", kGroup},
      {kEditBox, "密码编辑框", 16, 184, 176, 20, "", kGroup, {.password = true}},
      {kLabel, "标签1", 240, 160, 160, 20, "回复地址：", kGroup},
      {kEditBox, "回复地址编辑框", 240, 185, 192, 20, "", kGroup},
      {kButton, "确定按钮", 80, 242, 88, 24, "确定"},
      {kButton, "取消按钮", 264, 242, 88, 24, "取消"},
  };
  return design;
}

}  // namespace

void OpenAccountSettingsWindow(core::Program& program) {
  gui::Window window("用户信箱设置", 50, 50, 463, 308);
  // Get finds controls by the names in the design, so renaming a design entry means renaming its
  // lookup here too.
  const gui::DialogControls controls = gui::BuildDialog(window, AccountWindowDesign());
  // Aggregate initialization fills the members in their declared order (smtp_server, pop3_server,
  // pop3_account, password, reply_address), so this list must keep that order. It differs from the
  // record order that TextsInFieldOrder uses.
  const AccountSettingsBoxes boxes{&controls.Get<gui::EditBox>("发送邮件服务器编辑框"),
                                   &controls.Get<gui::EditBox>("接收邮件服务器编辑框"),
                                   &controls.Get<gui::EditBox>("POP3邮箱帐号编辑框"),
                                   &controls.Get<gui::EditBox>("密码编辑框"),
                                   &controls.Get<gui::EditBox>("回复地址编辑框")};
  window.on_created = [&program, &boxes] { FillAccountSettings(program, boxes); };
  controls.Get<gui::Button>("确定按钮").on_click = [&program, &boxes, &window] {
    SaveAccountSettings(program, boxes, window);
  };
  controls.Get<gui::Button>("取消按钮").on_click = [&window] { window.Destroy(); };
  // Runs on every destruction, whether from saving or cancelling.
  window.on_destroying = [&program] { AccountSettingsClosed(program); };
  gui::RunModal(window);
}

}  // namespace vostrel::accounts
