#pragma once

#include <string>

#include "core/record_store.h"
#include "platform/datetime/date_time.h"

namespace vostrel::compose {

// The key of a mail saved here, under which its attachments are stored too.
// A POP3 identifier is printable ASCII (RFC 1939), so a key that begins with
// a Chinese character never equals one; the save time, and a number when that
// is taken, keep it apart from every key the mail and attachment stores hold.
// The current records of both stores are left where they stood.
std::string NewLocalMailKey(core::StoreSet& stores, DateTime now);

}  // namespace vostrel::compose
