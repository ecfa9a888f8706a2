#include "compose/compose_commands.h"

#include "compose/compose_window.h"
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
  const gui::ListView& list = *program.main_window.mail_list;
  const int row = list.CurrentRow();
  if (row < 0) return;
  core::StoreSet& stores = program.stores;
  stores.SelectStore(core::kMailAlias);
  // From the first record: a keyboard move may have put the row before the
  // record a click left current.
  stores.GoToFirstRecord();
  if (!stores.FindText(core::kMailId, list.CellText(row, 0))) return;
  core::ProgramState& state = program.state;
  state.reply_address = stores.ReadText(core::kSenderAddress);
  state.reply_subject = stores.ReadText(core::kSubject);
  state.reply_body = stores.ReadText(core::kPlainText);
  ShowComposeWindow(program);
}

}  // namespace vostrel::compose
