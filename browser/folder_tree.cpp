/*
 * Fills the folder tree from the account and folder stores. The folder store is opened under its
 * alias, and the account store, which must already be open, gives the user name and address kept
 * in program state and the tree's root item. Each folder record then adds a child under that root.
 * Once the folder store has opened, every path out closes it again.
 */
#include "browser/folder_tree.h"

#include "core/program.h"
#include "core/store_schemas.h"

namespace vostrel::browser {
namespace {

constexpr int kAccountPicture = 0;
constexpr int kItemsPerAccount = 6;
constexpr int kFirstFolderIndex = 1;  // the account's first child

}  // namespace

void LoadFolderTree(core::Program& program) {
  auto& stores = program.stores;
  gui::TreeView& tree = *program.main_window.folder_tree;
  if (!stores.OpenStore(program.PathOf(core::FolderStoreSchema().file_name), core::kFolderAlias)) return;
  // Without an open account store the folder store would be read as the account.
  if (!stores.IsAliasOpen(core::kAccountAlias)) {
    stores.CloseStore(core::kFolderAlias);
    return;
  }
  stores.SelectStore(core::kAccountAlias);
  stores.GoToFirstRecord();
  if (stores.RecordCount() == 0) {
    stores.CloseStore(core::kFolderAlias);
    return;
  }
  const int account_number = 1;  // the program keeps one account
  program.state.current_user_name = stores.ReadText(core::kUserName);
  program.state.current_address = stores.ReadText(core::kAddress);
  tree.AddItem(program.state.current_user_name, kAccountPicture);
  stores.SelectStore(core::kFolderAlias);
  const int64_t folders = stores.RecordCount();
  // With one account, parent = (1 - 1) * 6 = 0, so every folder goes under item 0, the account
  // root added just above.
  const int parent = (account_number - 1) * kItemsPerAccount;
  for (int j = 1; j <= folders; ++j) {
    // Folder j gets picture j, so the first folder takes picture 1 after the account's picture 0.
    tree.AddItem(stores.ReadText(1), j, parent);
    stores.SkipRecord();
  }
  stores.CloseStore(core::kFolderAlias);
  tree.Expand(0);
}

void SelectFirstFolder(core::Program& program) { program.main_window.folder_tree->Select(kFirstFolderIndex); }

}  // namespace vostrel::browser
