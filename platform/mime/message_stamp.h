#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/mime/message_builder.h"

namespace vostrel::mime {

// A Message-ID that no other mail carries: the send time and 64 random bits,
// at the domain of the sender's address (a fixed local name when it has no
// usable domain). E.g. "65f1c2a0.9b1e44d07a3c2f15@example.com".
std::string MakeMessageId(std::string_view sender_address, int64_t unix_seconds, uint64_t random_bits);

// The stamp of a mail sent now: this computer's local time and its offset
// from UTC, a fresh Message-ID, the default boundary.
MessageStamp StampNow(std::string_view sender_address);

}  // namespace vostrel::mime
