#pragma once

namespace vostrel::core {
class Program;
}

namespace vostrel::browser {

// Builds the tree: the account, and under it one item per folder record.
void LoadFolderTree(core::Program& program);

// Selects the account's first folder, which lists it as a person's choice
// would; an empty tree stays without a selection.
void SelectFirstFolder(core::Program& program);

}  // namespace vostrel::browser
