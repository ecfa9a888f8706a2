#pragma once

#include <string>

#include "platform/datetime/date_time.h"

namespace vostrel::compose {

// The text a reply opens with: a greeting to the part of the sender's address
// before its first "@", the replied mail's text between two rules, and the
// account's own address and today's date below, every line break CR LF.
std::string ReplyGreeting(const std::string& reply_address, const std::string& reply_body,
                          const std::string& current_address, DateTime today);

}  // namespace vostrel::compose
