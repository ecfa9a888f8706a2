#pragma once

#include <string>

#include "platform/datetime/date_time.h"

namespace vostrel::mime {

// A Date header value: the local time as "Sat, 02 Mar 2024 09:05:07 " with
// English day and month names whatever the locale, then the local offset from
// UTC as sign, two digits of hours and two of minutes ("+0800", "-0330",
// "-0030").
std::string FormatMailDate(DateTime local_time, int utc_offset_minutes);

}  // namespace vostrel::mime
