/*
 * Holds the tests a search applies to stored mail values: trimming of blanks at the ends, a prefix
 * match, and date bounds clamped to the range a date box can show.
 */
#include "manage/find_rules.h"

#include <algorithm>

namespace vostrel::manage {
namespace {

constexpr std::string_view kBlank = " ";
constexpr std::string_view kFullWidthBlank = "\u3000";

// Both limits are midnights, so a stored time later on 9999-12-31 clamps down to that midnight.
constexpr DateTime kEarliest = ToDateTime({100, 1, 1});
constexpr DateTime kLatest = ToDateTime({9999, 12, 31});

}  // namespace

std::string_view TrimSearchBlanks(std::string_view stored) {
  // Removes one blank per pass, the front first, until neither end has an ASCII or full-width
  // blank. A value of blanks alone ends up empty.
  for (;;) {
    if (stored.starts_with(kBlank)) {
      stored.remove_prefix(kBlank.size());
    } else if (stored.starts_with(kFullWidthBlank)) {
      stored.remove_prefix(kFullWidthBlank.size());
    } else if (stored.ends_with(kBlank)) {
      stored.remove_suffix(kBlank.size());
    } else if (stored.ends_with(kFullWidthBlank)) {
      stored.remove_suffix(kFullWidthBlank.size());
    } else {
      return stored;
    }
  }
}

bool BeginsWithTyped(std::string_view stored, std::string_view typed) {
  return TrimSearchBlanks(stored).starts_with(typed);
}

DateTime ClampSearchDate(DateTime date) {
  return DateTime{std::clamp(date.seconds, kEarliest.seconds, kLatest.seconds)};
}

bool IsAfterBound(DateTime stored, DateTime from) {
  return ClampSearchDate(stored).seconds > ClampSearchDate(from).seconds;
}

bool IsBeforeBound(DateTime stored, DateTime to) {
  return ClampSearchDate(stored).seconds < ClampSearchDate(to).seconds;
}

}  // namespace vostrel::manage
