#pragma once

#include <string_view>

#include "platform/datetime/date_time.h"

namespace vostrel::manage {

// The tests a mail's values pass in a search.

// The stored value without the blanks at its ends: only the ASCII blank and
// the full-width blank count (tabs and line breaks stay, as does any blank
// inside).
std::string_view TrimSearchBlanks(std::string_view stored);

// Whether the trimmed stored value begins with the typed text, byte for byte
// and case-sensitive; the typed text is used as typed, blanks included.
bool BeginsWithTyped(std::string_view stored, std::string_view typed);

// A date moved into the range a date box can show: 100-01-01 00:00 to
// 9999-12-31 00:00.
DateTime ClampSearchDate(DateTime date);

// Both bounds are exclusive and compare date and time together, after both
// sides are clamped.
bool IsAfterBound(DateTime stored, DateTime from);
bool IsBeforeBound(DateTime stored, DateTime to);

}  // namespace vostrel::manage
