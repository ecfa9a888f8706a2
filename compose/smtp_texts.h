#pragma once

#include <string>
#include <string_view>

#include "platform/smtp/smtp_client.h"

namespace vostrel::compose {

// What the status bar shows for a send that failed with `error`: the
// designed text, or for a refusal the server's reply line word for word.
// Empty for kNone.
std::string SmtpErrorText(smtp::SmtpError error, std::string_view last_reply);

}  // namespace vostrel::compose
