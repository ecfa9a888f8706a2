#include "manage/delete_by_key.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "core/store_schemas.h"

namespace vostrel::manage {
namespace {

// Appends the position of every record of the current store whose `field`
// equals `key`, found through the index.
void AppendPositionsOf(core::StoreSet& stores, const char* field, const std::string& key,
                       std::vector<int64_t>& positions) {
  for (stores.GoToFirstRecord(); stores.FindText(field, key); stores.SkipRecord())
    positions.push_back(stores.CurrentRecord());
}

// Removes every record of these keys from the store under `alias`. All of
// them are marked in one walk and the store purged once, which leaves the
// store as a mark and purge per key would, without a walk of the whole store
// per key. A store holding none of the keys is not touched.
void RemoveRecordsOf(core::StoreSet& stores, const char* alias, const char* field,
                     const std::vector<std::string>& keys) {
  stores.SelectStore(alias);
  if (!stores.HasCurrentStore()) return;
  std::vector<int64_t> positions;
  for (const std::string& key : keys) AppendPositionsOf(stores, field, key, positions);
  if (positions.empty()) return;
  std::sort(positions.begin(), positions.end());
  stores.DeleteMatching([&] { return std::binary_search(positions.begin(), positions.end(), stores.CurrentRecord()); });
  stores.PurgeDeleted();
}

// Moves the mail of each key that is outside the deleted folder into it, and
// answers the keys whose mails were already there, in order, each once.
std::vector<std::string> MoveToDeletedFolder(core::StoreSet& stores, const std::vector<std::string>& keys) {
  std::vector<std::string> going;
  std::unordered_set<std::string> seen_going;
  for (const std::string& key : keys) {
    // Once a key's records are to go, a later lookup of it finds nothing.
    if (seen_going.contains(key)) continue;
    stores.SelectStore(core::kMailAlias);
    stores.GoToFirstRecord();
    if (!stores.FindText(core::kMailId, key)) continue;
    if (DeletesForGood(stores.ReadNumber(core::kMailStatusField))) {
      seen_going.insert(key);
      going.push_back(key);
    } else {
      stores.WriteField(core::kMailStatusField, core::kMailAlias, int32_t{core::kDeletedFolderStatus});
    }
  }
  return going;
}

}  // namespace

bool DeletesForGood(double status) { return core::SameStatus(status, core::kDeletedFolderStatus); }

void DeleteMailsByKey(core::StoreSet& stores, const std::vector<std::string>& keys) {
  // One durable commit for the command rather than one per mail.
  const bool mail_unit = stores.BeginWrites(core::kMailAlias);
  const std::vector<std::string> going = MoveToDeletedFolder(stores, keys);
  RemoveRecordsOf(stores, core::kMailAlias, core::kMailId, going);
  // Mails whose removal did not reach the file keep their attachments too.
  if (mail_unit && !stores.CommitWrites(core::kMailAlias)) return;
  if (going.empty()) return;
  const bool attachment_unit = stores.BeginWrites(core::kAttachmentAlias);
  RemoveRecordsOf(stores, core::kAttachmentAlias, core::kAttachmentMailId, going);
  if (attachment_unit) stores.CommitWrites(core::kAttachmentAlias);
}

}  // namespace vostrel::manage
