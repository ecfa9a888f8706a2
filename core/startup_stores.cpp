/*
 * Opens the stores at program start and reports each failure. OpenMainStores tries the mail, seen
 * and attachment stores in turn, so one failure does not stop the rest. OpenAccountStore first
 * checks that the account file exists, then opens it and classifies it as missing, unopened, empty
 * or holding an account. Every failed open is recorded in the program state's unopened_stores,
 * appended to status bar field 0 and announced by a box.
 */
#include "core/startup_stores.h"

#include "core/program.h"
#include "core/store_failure.h"
#include "core/store_schemas.h"
#include "platform/os/files.h"

namespace vostrel::core {

namespace {

// The designed box says only that a store failed; the status bar says which and why.
void ReportStoreFailure(Program& program, const StoreSchema& schema, const char* box_text, gui::MessageIcon icon) {
  gui::StatusBar& status = *program.main_window.status_bar;
  const std::string earlier = status.Text(0);
  // Built right after the failed open, before another open can replace LastOpenError.
  const std::string failure = StoreFailureText(program.PathOf(schema.file_name), program.stores.LastOpenError());
  program.state.unopened_stores[schema.alias] = failure;
  // Joined to the earlier text so several failures in one start stay visible together, as "A；B".
  status.SetText(0, earlier.empty() ? failure : earlier + "；" + failure);
  program.ShowMessage(box_text, gui::MessageButtons::Ok, icon);
}

}  // namespace

void OpenMainStores(Program& program) {
  for (const StoreSchema* schema : {&MailStoreSchema(), &SeenStoreSchema(), &AttachmentStoreSchema()}) {
    if (!program.stores.OpenStore(program.PathOf(schema->file_name), schema->alias))
      ReportStoreFailure(program, *schema, "打开数据库失败！", gui::MessageIcon::None);
  }
}

AccountStoreState OpenAccountStore(Program& program) {
  const std::string path = program.PathOf(AccountStoreSchema().file_name);
  if (!os::FileExists(path)) {
    program.ShowMessage("用户信息已经丢失，确认初始化用户数据库！", gui::MessageButtons::Ok,
                        gui::MessageIcon::Information);
    return AccountStoreState::kMissing;
  }
  if (!program.stores.OpenStore(path, kAccountAlias)) {
    ReportStoreFailure(program, AccountStoreSchema(), "打开用户数据库失败！", gui::MessageIcon::Information);
    return AccountStoreState::kUnopened;
  }
  // RecordCount counts the current store, so the account store is selected before it is asked.
  program.stores.SelectStore(kAccountAlias);
  return program.stores.RecordCount() != 0 ? AccountStoreState::kHasAccount : AccountStoreState::kEmpty;
}

}  // namespace vostrel::core
