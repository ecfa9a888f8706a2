/*
 * Builds the key for a mail saved here from a fixed prefix and the save time in seconds, adding a
 * numbered suffix until neither the mail store nor the attachment store holds it.
 */
#include "compose/local_mail_key.h"

#include "core/store_schemas.h"

namespace vostrel::compose {
namespace {

constexpr const char* kLocalKeyPrefix = "本地";

bool StoreHolds(core::StoreSet& stores, const char* alias, const char* field, const std::string& key) {
  stores.SelectStore(alias);
  // A store that cannot be selected counts as not holding the key.
  if (!stores.HasCurrentStore()) return false;
  const int64_t position = stores.CurrentRecord();
  stores.GoToFirstRecord();
  const bool found = stores.FindText(field, key);
  stores.GoToRecord(position);
  return found;
}

bool Taken(core::StoreSet& stores, const std::string& key) {
  return StoreHolds(stores, core::kMailAlias, core::kMailId, key) ||
         StoreHolds(stores, core::kAttachmentAlias, core::kAttachmentMailId, key);
}

}  // namespace

std::string NewLocalMailKey(core::StoreSet& stores, DateTime now) {
  const std::string base = kLocalKeyPrefix + std::to_string(now.seconds);
  std::string key = base;
  // Suffixes start at 2: if the base and base-2 are both taken, the key becomes base-3.
  for (int n = 2; Taken(stores, key); ++n) key = base + "-" + std::to_string(n);
  return key;
}

}  // namespace vostrel::compose
