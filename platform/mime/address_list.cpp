/*
 * Parses what a person types into an address box, and checks one bare mailbox. ParseAddressList
 * refuses CR, LF and NUL first, then cuts the text at each "," or ";". It trims each piece, skips
 * empty ones and hands the rest to ParseEntry, where one broken entry fails the whole list.
 * ParseMailbox trims the text and then applies the character, "@" and length tests together.
 */
#include "platform/mime/address_list.h"

#include <algorithm>

namespace vostrel::mime {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// One trimmed, non-empty entry; nullopt when its brackets are broken.
std::optional<MailAddress> ParseEntry(std::string_view entry) {
  const size_t open = entry.find('<');
  const size_t first_close = entry.find('>');
  // Without "<" the whole entry is the address and the name stays empty; a lone ">" makes it
  // broken, e.g. "a@x>".
  if (open == std::string_view::npos) {
    if (first_close != std::string_view::npos) return std::nullopt;
    return MailAddress{"", std::string(entry)};
  }
  // A missing ">" gives npos, which is never below open, so only a ">" standing before the "<"
  // fails here, e.g. "a>b<c>".
  if (first_close < open) return std::nullopt;
  // Text after this ">" is dropped: "Ann <a@x> extra" gives name "Ann", address "a@x".
  const size_t close = entry.find('>', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return MailAddress{std::string(TrimBlanks(entry.substr(0, open))),
                     std::string(TrimBlanks(entry.substr(open + 1, close - open - 1)))};
}

}  // namespace

std::optional<std::vector<MailAddress>> ParseAddressList(std::string_view text) {
  // The explicit length 3 keeps NUL in the set; a plain literal would end at it.
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return std::nullopt;
  std::vector<MailAddress> addresses;
  while (!text.empty()) {
    // Without a further separator, find gives npos, which min turns into the text's end, so the
    // last entry runs to the end.
    const size_t end = std::min(text.find_first_of(",;"), text.size());
    const std::string_view entry = TrimBlanks(text.substr(0, end));
    // end + 1 skips the separator; min keeps the cut within the text for the last entry.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (entry.empty()) continue;
    std::optional<MailAddress> address = ParseEntry(entry);
    if (!address) return std::nullopt;
    addresses.push_back(std::move(*address));
  }
  return addresses;
}

std::optional<std::string> ParseMailbox(std::string_view text) {
  constexpr size_t kLongestPath = 254;
  constexpr std::string_view kDelimiters = "<>()[],;:\\\"";
  const std::string_view address = TrimBlanks(text);
  const bool printable = std::all_of(address.begin(), address.end(), [&](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F && kDelimiters.find(c) == std::string_view::npos;
  });
  const size_t at = address.find('@');
  // Text is needed on both sides: "@x" and "a@" fail, as does "a@b@c".
  const bool one_at = at != std::string_view::npos && at > 0 && at + 1 < address.size() &&
                      address.find('@', at + 1) == std::string_view::npos;
  // The length is tested after trimming, so blanks around an address do not count.
  if (!printable || !one_at || address.size() > kLongestPath) return std::nullopt;
  return std::string(address);
}

}  // namespace vostrel::mime
