#include <gtest/gtest.h>

#include <string>

#include "platform/text/encoding.h"

namespace vostrel::text {
namespace {

TEST(GbCharsetTest, PicksTheSmallestCharsetHoldingEveryCharacter) {
  struct Case {
    const char* utf8;
    std::string_view label;
  };
  const Case cases[] = {
      {"", "us-ascii"},
      {"plain text\r\n\t~", "us-ascii"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "gb2312"},                  // 中文
      {"abc \xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C", "gb2312"},  // 你好，
      {"\xE9\x95\x95", "gbk"},                                  // 镕
      {"\xE4\xB8\xAD\xE7\xA5\x8E", "gbk"},                      // 中祎
      {"\xE5\xA0\x83", "gbk"},                                  // 堃 (a lead byte below A1)
      {"\xC2\xB7", "gbk"},                  // U+00B7: GB 2312 reads A1A4 as U+30FB
      {"\xE2\x80\x94", "gbk"},              // U+2014 at A1AA
      {"\xE2\x82\xAC", "gb18030"},          // euro sign: two bytes, outside GBK
      {"\xF0\x9F\x98\x80", "gb18030"},      // an emoji: four bytes
      {"\xF0\xA0\x80\x80", "gb18030"},      // U+20000, CJK Extension B
      {"\xE9\x95\x95 \xF0\x9F\x98\x80 \xE4\xB8\xAD", "gb18030"},
      {"\xC3\xA9", "gb2312"},               // é: a pinyin letter of GB 2312
      {"\xC3\x84", "gb18030"},              // Ä: a four-byte code in GB18030
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GbCharsetLabel(NeededGbCharsetOfUtf8(c.utf8)), c.label) << c.utf8;
  }
}

TEST(GbCharsetTest, MalformedBytesNeedTheWidestCharset) {
  EXPECT_EQ(NeededGbCharset("ok\x80"), GbCharset::kGb18030);
  EXPECT_EQ(NeededGbCharset("\xD6"), GbCharset::kGb18030);      // cut-off pair
  EXPECT_EQ(NeededGbCharset("\x81\x30"), GbCharset::kGb18030);  // cut-off four-byte code
}

TEST(GbCharsetTest, MeasuresCharactersOfEveryLength) {
  EXPECT_EQ(Gb18030CharLength(""), 0u);
  EXPECT_EQ(Gb18030CharLength("a\xD6\xD0"), 1u);
  EXPECT_EQ(Gb18030CharLength("\xD6\xD0z"), 2u);
  EXPECT_EQ(Gb18030CharLength("\x94\x39\xFC\x36"), 4u);
  EXPECT_EQ(Gb18030CharLength("\x94\x39\xFC"), 1u);
  EXPECT_EQ(Gb18030CharLength("\xD6\x7F"), 1u);
  EXPECT_EQ(Gb18030CharLength("\xFF\xA1"), 1u);
}

}  // namespace
}  // namespace vostrel::text
