/*
 * Copies the selected mail's subject and raw source into the program state, where
 * ShowRawMessageWindow reads them, so the copy must come before that call.
 */
#include "manage/raw_message_command.h"

#include "browser/mail_list.h"
#include "core/program.h"
#include "core/store_schemas.h"
#include "manage/raw_message_window.h"

namespace vostrel::manage {

void ShowRawMessage(core::Program& program) {
  if (!browser::FindSelectedMail(program)) return;
  core::StoreSet& stores = program.stores;
  program.state.raw_message_subject = stores.ReadText(core::kSubject);
  program.state.raw_message_text = stores.ReadText(core::kRawSource);
  ShowRawMessageWindow(program);
}

}  // namespace vostrel::manage
