/*
 * Writes the current record of the attachment store to disk in one of two ways: as a scratch copy
 * opened with the desktop's associated program, or into a folder the person chose. Both ways read
 * the name and data together first, then pick a file name. Scratch copies reuse a per-run map in
 * program state, from attachment name to file name, so reopening one attachment rewrites its own
 * file, while different names that sanitize alike get numbered files. Saves use the safe name and
 * never overwrite an existing file. AttachmentLookup keeps its own record position across Find
 * calls. Callers use it to make an attachment current before opening or saving it.
 */
#include "browser/attachment_files.h"

#include <map>

#include "browser/safe_file_name.h"
#include "core/program.h"
#include "core/store_schemas.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"

namespace vostrel::browser {
namespace {

struct AttachmentFile {
  std::string name;
  std::string data;
};

// Read at once, before anything can run events and move the current record.
AttachmentFile ReadCurrentAttachment(core::Program& program) {
  return {program.stores.ReadText(core::kAttachmentFileName), program.stores.ReadBytes(core::kAttachmentData)};
}

void ShowWarning(core::Program& program, const std::string& text) {
  program.ShowMessage(text, gui::MessageButtons::Ok, gui::MessageIcon::Warning);
}

bool WriteOrReport(core::Program& program, const std::string& path, const std::string& data) {
  if (os::WriteWholeFile(path, data)) return true;
  ShowWarning(program, kWriteFailedMessage + path);
  return false;
}

// Scans every file name handed out so far, whichever attachment name it belongs to, so the check
// grows with the number of attachments opened in the run.
bool IsTaken(const std::map<std::string, std::string>& names, const std::string& file_name) {
  for (const auto& [name, taken] : names)
    if (taken == file_name) return true;
  return false;
}

// The scratch file for an attachment name: the one it had before in this run,
// else its safe name, numbered when another name has that file already.
std::string ScratchFileName(core::Program& program, const std::string& name) {
  auto& names = program.state.scratch_file_names;
  if (const auto known = names.find(name); known != names.end()) return known->second;
  const std::string safe = SafeFileName(name);
  std::string file_name = safe;
  // If 附件 is taken, this tries NumberedFileName(safe, 2), then 3, and so on until a free name
  // turns up; that result is then remembered for this attachment name.
  for (int number = 2; IsTaken(names, file_name); ++number) file_name = NumberedFileName(safe, number);
  names.emplace(name, file_name);
  return file_name;
}

}  // namespace

AttachmentLookup::AttachmentLookup(core::Program& program) : program_(program) {}

// Goes back to its own stored position before searching, since other code may have moved the
// current record. The search includes that record, so finding the same name twice gives the same
// record.
bool AttachmentLookup::Find(const std::string& name) {
  core::StoreSet& stores = program_.stores;
  stores.SelectStore(core::kAttachmentAlias);
  stores.GoToRecord(position_);
  if (!stores.FindText(core::kAttachmentFileName, name)) return false;
  position_ = stores.CurrentRecord();
  return true;
}

void OpenCurrentAttachment(core::Program& program) {
  const AttachmentFile file = ReadCurrentAttachment(program);
  const std::string folder = program.PathOf(kAttachmentScratchFolderName);
  os::EnsureFolder(folder);
  const std::string path = os::JoinPath(folder, ScratchFileName(program, file.name));
  // A copy that could not be written would open stale or missing content.
  if (!WriteOrReport(program, path, file.data)) return;
  if (!program.desktop.OpenWithAssociatedProgram(path)) ShowWarning(program, kNoProgramMessage + path);
}

std::optional<std::string> AskSaveFolder(core::Program& program) {
  std::optional<std::string> folder = program.desktop.FolderDialog(kSaveFolderPrompt);
  // An empty folder string is treated like a cancel.
  if (folder && folder->empty()) return std::nullopt;
  return folder;
}

void SaveCurrentAttachment(core::Program& program, const std::string& folder) {
  const AttachmentFile file = ReadCurrentAttachment(program);
  const std::string target = os::JoinPath(folder, SafeFileName(file.name));
  if (os::FileExists(target))
    ShowWarning(program, kFileExistsMessage);
  else
    WriteOrReport(program, target, file.data);
}

}  // namespace vostrel::browser
