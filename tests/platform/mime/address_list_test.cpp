/*
 * Tests ParseAddressList, which turns a recipient line into name and address pairs or rejects the
 * whole line, and ParseMailbox, which accepts one bare address. The cases give the exact pairs
 * expected, inputs that must fail the list, and addresses the single-address check must refuse.
 */
#include "platform/mime/address_list.h"

#include <gtest/gtest.h>

namespace vostrel::mime {
namespace {

using List = std::vector<MailAddress>;

TEST(AddressListTest, ReadsEntriesSeparatedByCommaAndSemicolon) {
  struct Case {
    std::string text;
    List expected;
  };
  // Empty text and text made only of separators give an empty list, not a failure. Names keep
  // their quotes, blanks inside the brackets are trimmed, and text after the closing bracket is
  // dropped.
  const Case cases[] = {
      {"", {}},
      {" ;, ;\t", {}},
      {"a@x.com;b@y.com, Zhang San <z@x.com>", {{"", "a@x.com"}, {"", "b@y.com"}, {"Zhang San", "z@x.com"}}},
      {"  a@x.com  ,,; b@y.com ;", {{"", "a@x.com"}, {"", "b@y.com"}}},
      {"\ta@x.com\t", {{"", "a@x.com"}}},
      {"<bare@x.com>", {{"", "bare@x.com"}}},
      {"\xE5\xBC\xA0\xE4\xB8\x89 <  z@x.com  > ", {{"\xE5\xBC\xA0\xE4\xB8\x89", "z@x.com"}}},  // 张三
      {"Name <a@x.com> trailing words", {{"Name", "a@x.com"}}},
      {"\"Quoted\" <q@x.com>", {{"\"Quoted\"", "q@x.com"}}},
      {"A <a@x.com> > more", {{"A", "a@x.com"}}},
      {"Nobody <>", {{"Nobody", ""}}},
  };
  for (const Case& c : cases) {
    const std::optional<List> parsed = ParseAddressList(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(AddressListTest, OneBrokenEntryOrALineBreakInvalidatesTheWholeList) {
  // Any CR, LF or NUL anywhere in the line, or brackets out of order in one entry, fails the whole
  // list, so no line break survives into a recipient.
  const std::string cases[] = {
      "Name <a@x.com",
      "a@x.com, Name <b@y.com",        // the good first entry does not save the list
      "Name >a@x.com<",                // ">" before "<"
      "a>b@x.com",                     // ">" and no "<"
      "a@x.com\r\nRCPT TO:<evil@x.com>",
      "a@x.com\n",
      "a@x.com\r",
      std::string("a@x.com\0evil@x.com", 18),
      "Na\nme <a@x.com>",
  };
  // nullopt, not an empty list, is what marks a refused line.
  for (const std::string& text : cases) EXPECT_FALSE(ParseAddressList(text).has_value()) << text;
}

TEST(AddressListTest, ChecksASingleAddressConservatively) {
  EXPECT_EQ(ParseMailbox("a@example.com"), "a@example.com");
  EXPECT_EQ(ParseMailbox("  a.b+tag@mail.example.com\t"), "a.b+tag@mail.example.com");
  EXPECT_EQ(ParseMailbox("me@localhost"), "me@localhost");
  // Refused inputs include blanks inside the address, more than one at sign, an empty side of the
  // at sign, display names, separators, quotes, non-ASCII bytes and an address of 256 characters.
  // The accepted me@localhost above shows that the domain needs no dot.
  const std::string invalid[] = {
      "",
      "   ",
      "a@",
      "@b.com",
      "nobody",
      "a@b@c.com",
      "a b@x.com",
      "Name <a@x.com>",
      "a@x.com,b@y.com",
      "a@x.com;",
      "a@x.com\r\nRCPT TO:<evil@x.com>",
      std::string("a@x.com\0", 8),
      "\"q\"@x.com",
      "\xE5\xBC\xA0@x.com",
      std::string(250, 'a') + "@x.com",
  };
  for (const std::string& text : invalid) EXPECT_FALSE(ParseMailbox(text).has_value()) << text;
}

}  // namespace
}  // namespace vostrel::mime
