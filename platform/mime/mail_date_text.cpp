/*
 * Writes a Date header value from a local civil time and its UTC offset. Weekday counts whole days
 * from the zero date, and the fields are filled with fixed English names.
 */
#include "platform/mime/mail_date_text.h"

#include <cstdio>
#include <cstdlib>

namespace vostrel::mime {
namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kZeroDateWeekday = 6;  // 1899-12-30 was a Saturday

int Weekday(DateTime t) {
  int64_t days = t.seconds / 86400;
  // Division truncates toward zero, so a time before the zero date is moved down a day: -1 second
  // is day -1, a Friday.
  if (t.seconds % 86400 < 0) --days;
  // Adding 7 before the last % keeps the weekday in 0..6 for negative days.
  return static_cast<int>(((days + kZeroDateWeekday) % 7 + 7) % 7);
}

}  // namespace

std::string FormatMailDate(DateTime local_time, int utc_offset_minutes) {
  const CivilTime c = ToCivil(local_time);
  // The sign belongs to the whole offset: "-0030", never "+00-30".
  const int magnitude = std::abs(utc_offset_minutes);
  char text[64];
  std::snprintf(text, sizeof(text), "%s, %02d %s %04lld %02d:%02d:%02d %c%02d%02d", kDays[Weekday(local_time)],
                c.day, kMonths[c.month - 1], static_cast<long long>(c.year), c.hour, c.minute, c.second,
                utc_offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

}  // namespace vostrel::mime
