#include "manage/raw_message_command.h"

#include "core/program.h"
#include "core/store_schemas.h"
#include "manage/raw_message_window.h"

namespace vostrel::manage {

void ShowRawMessage(core::Program& program) {
  const gui::ListView& list = *program.main_window.mail_list;
  const int row = list.CurrentRow();
  if (row < 0) return;
  core::StoreSet& stores = program.stores;
  stores.SelectStore(core::kMailAlias);
  // From the first record: a keyboard move may have put the row before the
  // record a click left current.
  stores.GoToFirstRecord();
  if (!stores.FindText(core::kMailId, list.CellText(row, 0))) return;
  program.state.raw_message_subject = stores.ReadText(core::kSubject);
  program.state.raw_message_text = stores.ReadText(core::kRawSource);
  ShowRawMessageWindow(program);
}

}  // namespace vostrel::manage
