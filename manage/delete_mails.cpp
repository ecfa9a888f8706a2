#include "manage/delete_mails.h"

#include <string>
#include <vector>

#include "browser/mail_list.h"
#include "core/program.h"
#include "manage/delete_by_key.h"
#include "platform/gui/list_view.h"

namespace vostrel::manage {

void DeleteSelectedMails(core::Program& program) {
  const gui::ListView& list = *program.main_window.mail_list;
  // Copied before any store changes, since the rows are rebuilt afterwards.
  std::vector<std::string> keys;
  for (const int row : list.SelectedRows()) keys.push_back(list.CellText(row, 0));
  DeleteMailsByKey(program.stores, keys);
  browser::ListFolderMails(program);
}

}  // namespace vostrel::manage
