/*
 * Prepares the reply texts in program state, then opens the compose window, which reads them when
 * it is created. Cleared texts give an empty new mail. Texts taken from the found mail's sender
 * address, subject and plain text give a reply.
 */
#include "compose/compose_commands.h"

#include "compose/compose_window.h"
#include "browser/mail_list.h"
#include "core/program.h"
#include "core/store_schemas.h"

namespace vostrel::compose {

void OpenNewMail(core::Program& program) {
  core::ProgramState& state = program.state;
  state.reply_address.clear();
  state.reply_subject.clear();
  state.reply_body.clear();
  ShowComposeWindow(program);
}

void OpenReply(core::Program& program) {
  if (!browser::FindSelectedMail(program)) return;
  core::StoreSet& stores = program.stores;
  core::ProgramState& state = program.state;
  state.reply_address = stores.ReadText(core::kSenderAddress);
  state.reply_subject = stores.ReadText(core::kSubject);
  state.reply_body = stores.ReadText(core::kPlainText);
  ShowComposeWindow(program);
}

}  // namespace vostrel::compose
