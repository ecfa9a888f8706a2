#pragma once

#include <string>

#include "platform/pop3/pop3_client.h"

namespace vostrel::receive {

// The receiving service's error as the user reads it after the run's own
// prefixes; empty for kNone.
std::string Pop3ErrorText(pop3::Pop3Error error);

}  // namespace vostrel::receive
