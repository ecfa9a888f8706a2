#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vostrel::mime {

// One entry of an address list; texts are UTF-8.
struct MailAddress {
  std::string name;  // the display name, empty when none was typed
  std::string address;
  friend bool operator==(const MailAddress&, const MailAddress&) = default;
};

// Reads a list of addresses as a person types it into one box. Entries are
// separated by "," or ";" (mixed freely); blanks (space, tab) around an entry
// are ignored and empty entries skipped. An entry is a bare address or a
// display name followed by the address in angle brackets: the address is the
// text between the first "<" and the next ">", the name the text before that
// "<", both trimmed of blanks; anything after that ">" is dropped.
// The whole list is invalid (nullopt) when
//  - an entry has a "<" with no ">" after it,
//  - an entry has a ">" before its first "<" (or a ">" and no "<" at all),
//  - the text holds CR, LF or NUL anywhere: these would end an SMTP command
//    or a header line early and let a typed text inject its own.
// An empty or blank text is a valid empty list.
std::optional<std::vector<MailAddress>> ParseAddressList(std::string_view text);

// Checks one bare address, as the sender and reply address are given, and
// returns it trimmed of blanks; nullopt when it is unusable. Conservative:
// printable ASCII only (no blanks, no control bytes), exactly one "@" with
// text on both sides, none of the characters that delimit addresses or
// quote parts of them ( < > ( ) [ ] , ; : \ " ), at most 254 bytes (the
// longest path RFC 5321 allows inside its brackets). An empty text is
// invalid; a caller for whom "none" is allowed (the reply address) tests for
// an empty text before calling.
std::optional<std::string> ParseMailbox(std::string_view text);

}  // namespace vostrel::mime
