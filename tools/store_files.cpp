/*
 * Creates and fills the store files of a program folder for the store tool. CreateStoreFiles
 * checks each schema's file in a first pass, refusing on an existing file without replace or on a
 * file held elsewhere; a second pass creates every file, then the account file is restricted to
 * its owner and the folder records are written. WriteAccount opens the account store through a
 * StoreSet, adds the record when the store is empty and otherwise modifies the current one.
 * WhyNotReadable and HeldText turn the error from an attempt to read into the tool's message.
 */
#include "tools/store_files.h"

#include <sys/stat.h>

#include <filesystem>

#include "core/record_store.h"
#include "core/store_schemas.h"

namespace vostrel::tools {
namespace {

// Received, waiting to be sent, deleted, sent, and a fifth that stays empty.
constexpr const char* kFolderNames[] = {"收件箱", "待发邮件", "废件箱", "已发邮件", "归档"};

std::string PathIn(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

// Why the file would not open for reading now (kNone when it would);
// reading it to find out changes nothing.
store::OpenError ReadingError(const std::string& path) {
  store::OpenError error = store::OpenError::kNone;
  // The returned file is discarded at once; only the error out-parameter is kept.
  store::RecordFile::Open(path, store::Access::kReadOnly, &error);
  return error;
}

bool WriteFolderRecords(const std::string& folder) {
  core::StoreSet stores;
  if (!stores.OpenStore(PathIn(folder, core::FolderStoreSchema().file_name), core::kFolderAlias)) return false;
  for (const char* name : kFolderNames)
    if (!stores.AddRecord({std::string(name)})) return false;
  return true;
}

}  // namespace

std::string WhyNotReadable(const std::string& path) {
  switch (ReadingError(path)) {
    case store::OpenError::kHeldElsewhere: return HeldText(path);
    case store::OpenError::kMissing: return path + " does not exist";
    // kNone means the file does open now, so the earlier failure is given a general message.
    case store::OpenError::kNone: return "cannot read " + path;
    default: return path + " is not a store file";
  }
}

std::string HeldText(const std::string& path) {
  return path + " is in use by a running Vostrel or another store tool; close it first";
}

const char* const* FolderNames() { return kFolderNames; }

bool CreateStoreFiles(const std::string& folder, bool replace, std::string& error) {
  if (!std::filesystem::is_directory(folder)) {
    error = "no such folder: " + folder;
    return false;
  }
  // Every file is checked before the first is replaced, so that a refusal leaves all five as they were.
  for (const core::StoreSchema* schema : core::AllStoreSchemas()) {
    const std::string path = PathIn(folder, schema->file_name);
    if (!std::filesystem::exists(path)) continue;
    if (!replace) {
      error = path + " exists (use --force to replace it)";
      return false;
    }
    // Even with replace, a file that another process holds is refused before anything is written.
    if (ReadingError(path) == store::OpenError::kHeldElsewhere) {
      error = HeldText(path);
      return false;
    }
  }
  for (const core::StoreSchema* schema : core::AllStoreSchemas()) {
    const std::string path = PathIn(folder, schema->file_name);
    store::OpenError why = store::OpenError::kNone;
    if (!store::RecordFile::Create(path, schema->fields, true, &why)) {
      // Create reports its reason through `why`, so a file taken by another process between the
      // two passes still gets the held message.
      error = why == store::OpenError::kHeldElsewhere ? HeldText(path) : "cannot write " + path;
      return false;
    }
  }
  // The account store holds the password as plain text: owner only.
  chmod(PathIn(folder, core::AccountStoreSchema().file_name).c_str(), S_IRUSR | S_IWUSR);
  if (!WriteFolderRecords(folder)) {
    error = "cannot write the folder records";
    return false;
  }
  return true;
}

bool WriteAccount(const std::string& folder, const AccountValues& account, std::string& error) {
  core::StoreSet stores;
  const std::string path = PathIn(folder, core::AccountStoreSchema().file_name);
  if (!stores.OpenStore(path, core::kAccountAlias)) {
    error = stores.LastOpenError() == store::OpenError::kHeldElsewhere ? HeldText(path)
                                                                        : "cannot open the account store " + path;
    return false;
  }
  const std::vector<store::FieldValue> values{account.pop3_server, account.smtp_server, account.user_name,
                                              account.password, account.address};
  // An empty account store gets its first record; otherwise the current record is overwritten, so
  // repeated account commands keep a single record.
  const bool written = stores.RecordCount() == 0
                           ? stores.AddRecord(core::RecordValues(values.begin(), values.end()))
                           : stores.ModifyRecord(values);
  if (!written) error = "cannot write the account record";
  return written;
}

}  // namespace vostrel::tools
