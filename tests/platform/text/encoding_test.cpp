#include "platform/text/encoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vostrel::text {
namespace {

// "中文" in UTF-8 and in GBK.
const std::string kZhongWenUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";
const std::string kZhongWenGbk = "\xD6\xD0\xCE\xC4";
// U+1F600 is
// outside GBK and needs a four-byte GB18030 sequence.
const std::string kEmojiUtf8 = "\xF0\x9F\x98\x80";
const std::string kEmojiGb18030 = "\x94\x39\xFC\x36";
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(EncodingTest, RoundTripsBetweenUtf8AndGbk) {
  EXPECT_EQ(Utf8ToGbk(kZhongWenUtf8), kZhongWenGbk);
  EXPECT_EQ(GbkToUtf8(kZhongWenGbk), kZhongWenUtf8);
  EXPECT_EQ(Utf8ToGbk("abc " + kEmojiUtf8), "abc " + kEmojiGb18030);
  EXPECT_EQ(GbkToUtf8(kEmojiGb18030), kEmojiUtf8);
  EXPECT_EQ(Utf8ToGbk(""), "");
  EXPECT_EQ(GbkToUtf8(""), "");
}

TEST(EncodingTest, MalformedInputIsReplacedNotDropped) {
  EXPECT_EQ(Utf8ToGbk("a\xFF" "b"), "a?b");
  EXPECT_EQ(GbkToUtf8("a\xD6"), "a" + kReplacement);  // truncated double-byte tail
  EXPECT_EQ(DecodeToUtf8("x\xC3(y", "utf-8"), "x" + kReplacement + "(y");
}

TEST(EncodingTest, ValidatesUtf8) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"plain ascii", true},
      {kZhongWenUtf8 + kEmojiUtf8, true},
      {kZhongWenGbk, false},
      {"\xC0\xAF", false},          // overlong '/'
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE4\xB8", false},          // truncated
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(EncodingTest, DecodesFromDeclaredCharset) {
  struct Case {
    std::string bytes, charset, expected;
  };
  const std::vector<Case> cases = {
      {kZhongWenGbk, "gb2312", kZhongWenUtf8},
      {"\x88\xD2", "GB2312", "\xE5\xA0\x83"},  // GBK-only character labelled gb2312
      {kZhongWenGbk, "GBK", kZhongWenUtf8},
      {kZhongWenGbk, "x-gbk", kZhongWenUtf8},
      {kEmojiGb18030, "gb18030", kEmojiUtf8},
      {kZhongWenUtf8, "UTF-8", kZhongWenUtf8},
      {"\xA4\xA4\xA4\xE5", "big5", kZhongWenUtf8},
      {"caf\xE9", "iso-8859-1", "caf\xC3\xA9"},
      {kZhongWenUtf8, "", kZhongWenUtf8},
      {kZhongWenGbk, "", kZhongWenUtf8},
      {kZhongWenGbk, "us-ascii", kZhongWenUtf8},
      {kZhongWenGbk, "no-such-charset", kZhongWenUtf8},
      {kZhongWenUtf8, "\"utf-8\"", kZhongWenUtf8},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeToUtf8(c.bytes, c.charset), c.expected) << c.charset;
}

// Every label mailers write for an encoding reaches its decoder, before any
// fall-back; the samples hold characters only the intended decoder reads right.
TEST(EncodingTest, KnowsEveryLabelOfTheUnicodeAndEastAsianEncodings) {
  struct Group {
    std::string bytes, expected;
    std::vector<std::string> labels;
  };
  const std::string kRiBen = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
  const std::string kHanGuk = "\xED\x95\x9C\xEA\xB5\xAD";  // 한국
  const std::vector<Group> groups = {
      {kZhongWenUtf8 + "\xC3", kZhongWenUtf8 + kReplacement,
       {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "x-unicode20utf8"}},
      // 堃 is GBK outside GB2312, the emoji GB18030 outside GBK: one decoder reads all labels.
      {"\x88\xD2" + kEmojiGb18030, "\xE5\xA0\x83" + kEmojiUtf8,
       {"gb2312", "gbk", "gb18030", "chinese", "csgb2312", "csiso58gb231280", "gb_2312", "gb_2312-80",
        "iso-ir-58", "x-gbk", "cp936", "ms936", "windows-936", "euc-cn", "x-euc-cn", "euc_cn",
        "eucgb2312_cn", "gb2312_80", "GB_2312-80"}},
      // 0x8840 exists only in the HKSCS extension that Big5 labels stand for.
      {"\xA4\xA4\xA4\xE5\x88\x40", kZhongWenUtf8 + "\xE3\x87\x80",
       {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5", "big5_tw"}},
      {"\xC6\xFC\xCB\xDC", kRiBen, {"euc-jp", "x-euc-jp", "cseucpkdfmtjapanese"}},
      {"\x1B$BF|K\\\x1B(B.", kRiBen + ".", {"iso-2022-jp", "csiso2022jp"}},
      // 0x8740 is a Windows extension of Shift_JIS: circled digit one.
      {"\x93\xFA\x96{\x87@", kRiBen + "\xE2\x91\xA0",
       {"shift_jis", "shift-jis", "sjis", "x-sjis", "ms932", "ms_kanji", "csshiftjis", "windows-31j"}},
      // 0x8141 is a Windows extension of EUC-KR.
      {"\xC7\xD1\xB1\xB9\x81\x41", kHanGuk + "\xEA\xB0\x82",
       {"euc-kr", "ks_c_5601-1987", "ks_c_5601-1989", "ksc5601", "ksc_5601", "korean", "cseuckr",
        "csksc56011987", "iso-ir-149", "windows-949"}},
      {"\x1B$)C\x0EGQ19\x0F", kHanGuk, {"iso-2022-kr", "csiso2022kr"}},
      {"\x1B$)A\x0EVPND\x0F", kZhongWenUtf8, {"iso-2022-cn", "iso-2022-cn-ext"}},
      {"a~~b ~{VPND~} c~\nd", "a~b " + kZhongWenUtf8 + " cd", {"hz-gb-2312"}},
      {std::string("-N\x87" "e", 4), kZhongWenUtf8, {"utf-16le", "utf-16", "unicode", "ucs-2", "csunicode",
                                                     "iso-10646-ucs-2", "unicodefeff"}},
      {std::string("N-e\x87", 4), kZhongWenUtf8, {"utf-16be", "unicodefffe"}},
      // A byte-order mark outweighs the label's byte order.
      {std::string("\xFE\xFFN-e\x87", 6), kZhongWenUtf8, {"utf-16"}},
  };
  for (const Group& group : groups) {
    for (const std::string& label : group.labels) {
      EXPECT_EQ(DecodeToUtf8(group.bytes, label), group.expected) << label;
    }
  }
}

TEST(EncodingTest, BrokenHzShowsReplacementsAndKeepsTheRest) {
  EXPECT_EQ(DecodeToUtf8("~{VP\x01~}ok\n~{V", "HZ-GB-2312"), kZhongWenUtf8.substr(0, 3) + kReplacement + "ok\n" + kReplacement);
}

TEST(EncodingTest, LongTextConvertsWholeAcrossBufferRefills) {
  std::string utf8, gbk;
  for (int i = 0; i < 5000; ++i) {
    utf8 += kZhongWenUtf8;
    gbk += kZhongWenGbk;
  }
  EXPECT_EQ(Utf8ToGbk(utf8), gbk);
  EXPECT_EQ(GbkToUtf8(gbk), utf8);
}

TEST(EncodingTest, ConvertsConcurrently) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < 500; ++i) {
        if (GbkToUtf8(Utf8ToGbk(kZhongWenUtf8)) != kZhongWenUtf8) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int count : failures) EXPECT_EQ(count, 0);
}

// Converters are kept for reuse: a conversion that stopped mid-way (in a
// shift state, inside a multi-byte sequence, at half a UTF-16 unit) must not
// change how the next text in the same charset reads.
TEST(EncodingTest, ConverterReusedAfterBrokenInputReadsTheNextTextAfresh) {
  struct Case {
    const char* name;
    std::function<std::string(std::string_view)> convert;
    std::string broken, next, expected;
  };
  const auto decode = [](const char* charset) {
    return [charset](std::string_view bytes) { return DecodeToUtf8(bytes, charset); };
  };
  const std::vector<Case> cases = {
      // Ends in the two-byte mode with a lone byte: "AB" would read as a kanji.
      {"iso-2022-jp", decode("iso-2022-jp"), "\x1B$B\x30\x21\x30", "AB", "AB"},
      {"iso-2022-jp shifted", decode("iso-2022-jp"), "\x1B$B\x30\x21", "AB", "AB"},
      {"gb18030 cut", GbkToUtf8, "\x81\x30\x81", kZhongWenGbk, kZhongWenUtf8},
      {"utf-16 half unit", decode("utf-16le"), std::string("a\0b", 3), std::string("c\0d\0", 4), "cd"},
      {"utf-8 cut", Utf8ToGbk, "\xE4\xB8", kZhongWenUtf8, kZhongWenGbk},
  };
  for (const Case& c : cases) {
    c.convert(c.broken);
    EXPECT_EQ(c.convert(c.next), c.expected) << c.name;
  }
}

// More charsets than converters kept: each conversion still uses its own.
TEST(EncodingTest, ManyCharsetsInTurnEachConvertRight) {
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"gbk", kZhongWenGbk},          {"big5", "\xA4\xA4\xA4\xE5"},       {"euc-jp", "\xC3\xE6\xCA\xB8"},
      {"shift_jis", "\x92\x86\x95\xB6"}, {"euc-kr", "\xB1\xE2"},            {"iso-8859-1", "\xE9"},
      {"koi8-r", "\xC1"},              {"windows-1252", "\x80"},           {"iso-8859-7", "\xE1"},
      {"utf-16be", std::string("\x4E\x2D", 2)},
  };
  std::vector<std::string> first;
  for (const auto& [charset, bytes] : texts) first.push_back(DecodeToUtf8(bytes, charset));
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(DecodeToUtf8(texts[i].second, texts[i].first), first[i]) << texts[i].first;
      EXPECT_EQ(first[i].find(kReplacement), std::string::npos) << texts[i].first;
    }
  }
}

}  // namespace
}  // namespace vostrel::text
