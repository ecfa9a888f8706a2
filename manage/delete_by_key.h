#pragma once

#include <string>
#include <vector>

#include "core/record_store.h"

namespace vostrel::manage {

// Whether a mail of this stored status goes for good when deleted; any other
// status sends it to the deleted folder. Compared within the status tolerance.
bool DeletesForGood(double status);

// Deletes the mails of these keys, each by its own stored status: a mail
// outside the deleted folder moves into it, keeping its attachments; a mail in
// it is removed from the mail store with every attachment record of its key.
// Keys are handled in order, each looked up from the first record, so a key
// met again after its mail went finds nothing. The seen store is not touched.
void DeleteMailsByKey(core::StoreSet& stores, const std::vector<std::string>& keys);

}  // namespace vostrel::manage
