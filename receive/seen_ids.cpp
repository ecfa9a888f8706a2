#include "receive/seen_ids.h"

#include <variant>

#include "core/record_store.h"
#include "core/store_schemas.h"

namespace vostrel::receive {

void SeenIds::Load(core::StoreSet& stores) {
  ids_.clear();
  stores.SelectStore(core::kSeenAlias);
  // One read of the whole column, not one per record.
  auto rows = stores.ReadColumns(0, stores.RecordCount(), {core::kMailId});
  ids_.reserve(rows.size());
  for (auto& row : rows)
    if (auto* id = std::get_if<std::string>(&row[0])) ids_.insert(std::move(*id));
}

}  // namespace vostrel::receive
