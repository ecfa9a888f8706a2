#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/store_schemas.h"

namespace vostrel::core {
class StoreSet;
struct ProgramState;
}  // namespace vostrel::core

namespace vostrel::receive {

// The stores a received message goes into, in the order they are begun and
// committed: a run cut short between the commits leaves records without a
// seen record, which the next run removes and fetches again.
inline constexpr std::array<const char*, 3> kReceiveStores = {core::kAttachmentAlias, core::kMailAlias,
                                                              core::kSeenAlias};

// Begins writes in each of kReceiveStores, in order. When one fails, those
// begun are cancelled and the answer is the failure text; empty when begun.
std::string BeginReceiveStores(core::StoreSet& stores);
// Commits each of kReceiveStores in order. When one fails, the later ones
// are cancelled (the earlier stay committed) and the answer is the failure
// text; empty when committed.
std::string CommitReceiveStores(core::StoreSet& stores);
// Cancels the writes begun in the first `begun` of kReceiveStores, last first.
void CancelReceiveStores(core::StoreSet& stores, size_t begun = kReceiveStores.size());

// Stores the parsed message held in `state.current_mail` under `id` as one
// unit in each of the three stores: its attachments, its mail record and its
// seen record, all of them or none. Inside a receive batch the unit is a
// savepoint of the batch; the batch commits the stores in that same order,
// so that a run cut short leaves no seen record for a message only partly
// stored. Partial records of `id` left by an earlier run are removed first.
// Leaves the mail store current on the new mail record. When a write fails
// the answer names the store file and why ("data.edb：磁盘空间不足"); the
// message is then fetched again next time. Empty when stored.
std::string StoreReceivedMessage(core::StoreSet& stores, core::ProgramState& state, const std::string& id,
                                 int64_t listed_size);

}  // namespace vostrel::receive
