#include "receive/seen_ids.h"

#include "core/record_store.h"
#include "core/store_schemas.h"

namespace vostrel::receive {

void SeenIds::Load(core::StoreSet& stores) {
  ids_.clear();
  stores.SelectStore(core::kSeenAlias);
  const int64_t count = stores.RecordCount();
  ids_.reserve(static_cast<size_t>(count));
  for (stores.GoToFirstRecord(); stores.CurrentRecord() < count; stores.SkipRecord())
    ids_.insert(stores.ReadText(core::kMailId));
}

}  // namespace vostrel::receive
