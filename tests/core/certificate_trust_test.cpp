// The trust file: what it trusts for a server, and how a new entry joins it.
#include "core/certificate_trust.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>

#include "tests/support/temp_folder.h"

namespace vostrel::core {
namespace {

using test::TempFolder;

// Distinct fingerprints in the file's form: "A0:A0:..", "B1:B1:..".
std::string Fingerprint(char first, char second) {
  // Gives 32 two-character groups joined by 31 colons, 95 characters in all: 'A','0' gives
  // "A0:A0:…:A0".
  std::string f;
  for (int i = 0; i < 32; ++i) f += std::string(i ? ":" : "") + first + second;
  return f;
}
const std::string kOne = Fingerprint('A', '0');
const std::string kTwo = Fingerprint('B', '1');

struct ReadCase {
  const char* name;
  std::optional<std::string> content;  // nullopt: no file
  std::string server;
  std::vector<std::string> expected;
};

TEST(CertificateTrust, ReadsOnlyGoodLinesForExactlyTheServer) {
  // Lower-case copy of kTwo; the reader is expected to give it back in upper case as kTwo.
  std::string lower = kTwo;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  // The server text must match whole, prefix included. Damaged lines are skipped: a server without
  // fingerprint, a fingerprint alone, a leading blank, a fingerprint three characters short, one
  // with an extra group, 95 non-hex characters and binary bytes. A duplicate fingerprint comes
  // back once, and a server text holding a blank still matches.
  const ReadCase cases[] = {
      {"missing file", std::nullopt, "tls:mail.example.com", {}},
      {"empty file", "", "tls:mail.example.com", {}},
      {"two servers", "tls:a.example.com " + kOne + "\ntls:b.example.com " + kTwo + "\n", "tls:b.example.com",
       {kTwo}},
      {"prefix is part of the server", "tls:a.example.com " + kOne + "\n", "a.example.com", {}},
      {"two for one server, lower case, no final line end",
       "a.example.com " + kOne + "\r\na.example.com " + lower, "a.example.com", {kOne, kTwo}},
      {"the same fingerprint twice", "a.example.com " + kOne + "\na.example.com " + kOne + "\n", "a.example.com",
       {kOne}},
      {"damaged lines beside a good one",
       "a.example.com\n" + kOne + "\n a.example.com " + kOne + "\na.example.com " + kOne.substr(3) +
           "\na.example.com " + kOne + ":00\na.example.com " + std::string(95, 'G') +
           "\n\x01\xff garbage\na.example.com " + kTwo + "\n",
       "a.example.com", {kTwo}},
      {"server text with a blank", "my host:110 " + kOne + "\n", "my host:110", {kOne}},
  };
  for (const ReadCase& c : cases) {
    // A fresh folder per case, so no file carries over; a nullopt case writes nothing.
    TempFolder folder;
    const std::string path = folder.File(kTrustFileName);
    if (c.content) test::WriteWholeFile(path, *c.content);
    EXPECT_EQ(TrustedFingerprints(path, c.server), c.expected) << c.name;
  }
}

TEST(CertificateTrust, AddingKeepsTheOthersOnceAndLeavesTheFileToItsOwner) {
  TempFolder folder;
  const std::string path = folder.File(kTrustFileName);
  // The file starts with an entry for another server and a damaged line.
  test::WriteWholeFile(path, "b.example.com " + kOne + "\ndamaged\n");
  ASSERT_TRUE(TrustFingerprint(path, "a.example.com", kOne));
  std::string lower = kTwo;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  ASSERT_TRUE(TrustFingerprint(path, "a.example.com", lower));
  // Adding kOne again must not add a second line.
  ASSERT_TRUE(TrustFingerprint(path, "a.example.com", kOne));
  // The other server's entry stays first and the damaged line is dropped. The new entries follow
  // in order of adding, and the lower-case fingerprint is stored in upper case.
  EXPECT_EQ(test::ReadWholeFile(path),
            "b.example.com " + kOne + "\na.example.com " + kOne + "\na.example.com " + kTwo + "\n");
  // Only owner read and write remain in the file's permission bits.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(CertificateTrust, RefusesWhatWouldDamageTheFile) {
  TempFolder folder;
  const std::string path = folder.File(kTrustFileName);
  EXPECT_FALSE(TrustFingerprint(path, "a.example.com", "not a fingerprint"));
  // A server text with a line break would split into two lines of the file, so it is refused. An
  // empty server and a malformed fingerprint are refused too, and none of these creates the file.
  EXPECT_FALSE(TrustFingerprint(path, "a.example.com\nb.example.com", kOne));
  EXPECT_FALSE(TrustFingerprint(path, "", kOne));
  EXPECT_FALSE(std::filesystem::exists(path));
  // A file that exists but cannot be read is not replaced: its entries would be lost.
  std::filesystem::create_directory(path);
  EXPECT_FALSE(TrustFingerprint(path, "a.example.com", kOne));
  EXPECT_TRUE(TrustedFingerprints(path, "a.example.com").empty());
}

}  // namespace
}  // namespace vostrel::core
