#pragma once

#include <cstdint>
#include <string>

namespace vostrel::core {
class StoreSet;
struct ProgramState;
}  // namespace vostrel::core

namespace vostrel::receive {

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
