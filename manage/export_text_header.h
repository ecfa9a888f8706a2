#pragma once

#include <string>

namespace vostrel::manage {

// The values the header block of an exported mail shows.
struct MailTextHeaderValues {
  std::string sender_name;
  std::string sender_address;
  std::string account_address;
  std::string subject;
  std::string date_text;
};

// The seven lines written ahead of an exported mail's text, each ended by
// CR LF, the seventh empty: a rule of 64 "=", From, To, Subject, Date, the rule.
std::string MailTextHeader(const MailTextHeaderValues& values);

}  // namespace vostrel::manage
