#include "compose/reply_greeting.h"

#include "browser/date_text.h"

namespace vostrel::compose {
namespace {

constexpr const char* kHello = ",你好：\r\n\r\n\r\n\r\n=============你在来信中说===============\r\n";
constexpr const char* kRuleAndIndent =
    "\r\n================================\r\n\r\n\r\n                                      ";
constexpr const char* kIndent = "\r\n                                      ";

// No byte of a multi-byte UTF-8 character is an "@", so a plain search never
// stops inside one. Empty when there is no "@" or the address begins with one.
std::string NameBeforeAt(const std::string& address) {
  const size_t at = address.find('@');
  return at == std::string::npos ? std::string() : address.substr(0, at);
}

// The date alone: midnight of that day shows no time of day.
DateTime DayOf(DateTime when) {
  CivilTime day = ToCivil(when);
  day.hour = day.minute = day.second = 0;
  return ToDateTime(day);
}

}  // namespace

std::string ReplyGreeting(const std::string& reply_address, const std::string& reply_body,
                          const std::string& current_address, DateTime today) {
  return NameBeforeAt(reply_address) + kHello + reply_body + kRuleAndIndent + current_address + kIndent +
         browser::DateText(DayOf(today));
}

}  // namespace vostrel::compose
