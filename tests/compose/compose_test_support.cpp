/*
 * Helpers that let compose tests drive and inspect the compose window and the stores. ComposeBox
 * and PressComposeButton find a control by its name and throw std::runtime_error carrying that
 * name when it is absent, so a renamed control fails loudly instead of crashing. InComposeWindow
 * installs a modal hook, clicks a tool button and clears the hook, so `act` runs while the window
 * is still open and modal. StoredMails and StoredAttachments open the store files with their own
 * StoreSet and read every record in store order.
 */
#include "tests/compose/compose_test_support.h"

#include <stdexcept>

#include "core/store_schemas.h"
#include "platform/gui/button.h"
#include "platform/gui/edit_box.h"
#include "platform/gui/modal.h"
#include "platform/gui/test_driver.h"

namespace vostrel::test {

gui::EditBox& ComposeBox(gui::Window& window, const char* name) {
  auto* box = window.FindControl<gui::EditBox>(name);
  if (box == nullptr) throw std::runtime_error(name);
  return *box;
}

ComposeBoxes ReadComposeBoxes(gui::Window& window) {
  return {ComposeBox(window, "收件人编辑框").Text(), ComposeBox(window, "抄送编辑框").Text(),
          ComposeBox(window, "暗送编辑框").Text(), ComposeBox(window, "主题编辑框").Text(),
          ComposeBox(window, "内容编辑框").Text()};
}

void PressComposeButton(gui::Window& window, const char* name) {
  auto* button = window.FindControl<gui::Button>(name);
  if (button == nullptr) throw std::runtime_error(name);
  gui::test_driver::ClickButton(*button);
}

// `act` runs inside the hook while the window is open. Clearing the hook after the click keeps
// later modal windows from being caught. `opened` stays false if the button opened no window.
bool InComposeWindow(ProgramHarness& harness, int button, const std::function<void(gui::Window&)>& act) {
  bool opened = false;
  gui::SetModalHook([&](gui::Window& window) {
    opened = true;
    act(window);
  });
  gui::test_driver::ClickToolButton(*harness.window().tool_bar, button);
  gui::ClearModalHook();
  return opened;
}

std::vector<core::MailRecord> StoredMails(const ProgramHarness& harness) {
  core::StoreSet stores;
  if (!stores.OpenStore(harness.Path("data.edb"), core::kMailAlias)) throw std::runtime_error("data.edb");
  std::vector<core::MailRecord> mails;
  // Reading starts at the store's current record, and SkipRecord advances after each read. The
  // loop runs RecordCount times.
  for (int64_t i = 0; i < stores.RecordCount(); ++i, stores.SkipRecord()) mails.push_back(core::ReadCurrentMail(stores));
  return mails;
}

std::vector<core::AttachmentRecord> StoredAttachments(const ProgramHarness& harness) {
  core::StoreSet stores;
  if (!stores.OpenStore(harness.Path("fujian.edb"), core::kAttachmentAlias)) throw std::runtime_error("fujian.edb");
  std::vector<core::AttachmentRecord> attachments;
  for (int64_t i = 0; i < stores.RecordCount(); ++i, stores.SkipRecord())
    attachments.push_back(core::ReadCurrentAttachment(stores));
  return attachments;
}

}  // namespace vostrel::test
