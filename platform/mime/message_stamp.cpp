/*
 * Builds the per-send values of a MessageStamp. StampNow reads the clock once, takes local time
 * and the UTC offset from localtime_r, and hands the same seconds with 64 random bits to
 * MakeMessageId. MakeMessageId writes both in hex before a domain that IdDomain takes from the
 * sender's address.
 */
#include "platform/mime/message_stamp.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

namespace vostrel::mime {
namespace {

constexpr std::string_view kLocalDomain = "localhost.localdomain";

// The sender's domain when it is a plain host name, else the local name.
std::string_view IdDomain(std::string_view sender_address) {
  // With rfind the domain is the text after the last "@".
  const size_t at = sender_address.rfind('@');
  if (at == std::string_view::npos) return kLocalDomain;
  const std::string_view domain = sender_address.substr(at + 1);
  const bool plain = std::all_of(domain.begin(), domain.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  });
  // An empty domain, one over 200 characters, or one with other characters falls back to the local
  // name.
  return plain && !domain.empty() && domain.size() <= 200 ? domain : kLocalDomain;
}

}  // namespace

std::string MakeMessageId(std::string_view sender_address, int64_t unix_seconds, uint64_t random_bits) {
  char left[48];
  // The time is written without padding and the random part is padded to 16 hex digits, e.g.
  // "65f1c2a0.00000000000000ff@".
  std::snprintf(left, sizeof(left), "%llx.%016llx@", static_cast<unsigned long long>(unix_seconds),
                static_cast<unsigned long long>(random_bits));
  return left + std::string(IdDomain(sender_address));
}

MessageStamp StampNow(std::string_view sender_address) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  MessageStamp stamp;
  stamp.local_time = ToDateTime(CivilTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                          local.tm_min, local.tm_sec});
  // tm_gmtoff is in seconds east of UTC: 28800 gives 480.
  stamp.utc_offset_minutes = static_cast<int>(local.tm_gmtoff / 60);
  std::random_device random;
  // Each draw holds 32 bits, so two draws, one shifted up, fill 64.
  const uint64_t bits = (uint64_t{random()} << 32) ^ random();
  stamp.message_id = MakeMessageId(sender_address, static_cast<int64_t>(now), bits);
  return stamp;
}

}  // namespace vostrel::mime
