/*
 * Tests BuildMessage, which writes an outgoing mail through a sink callback in pieces and returns
 * a BuildError, along with its helpers for encoded words, RFC 2231 parameters, dates and message
 * IDs. Most cases compare a built message byte for byte with the expected text, then feed it to
 * ParseMail and check that the subject, text, addresses, date and attachments come back. Other
 * tests check the SMTP line limit, how encoded words split, which part a failed write is charged
 * to, and that unsafe header values are refused before anything is written. The fixed MessageStamp
 * from Stamp keeps the date, zone and ID stable so the expected text can be exact.
 */
#include "platform/mime/message_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/mime/header_text.h"
#include "platform/mime/header_words.h"
#include "platform/mime/mail_date_text.h"
#include "platform/mime/message_stamp.h"
#include "platform/mime/parse_mail.h"
#include "platform/text/encoding.h"

namespace vostrel::mime {
namespace {

const std::string kZhongWen = "\xE4\xB8\xAD\xE6\x96\x87";                        // 中文
const std::string kZhongWenZhuTi = kZhongWen + "\xE4\xB8\xBB\xE9\xA2\x98";       // 中文主题
const std::string kNiHaoShiJie = "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C";  // 你好，世界
const std::string kZhangSan = "\xE5\xBC\xA0\xE4\xB8\x89";                         // 张三
const std::string kWangWu = "\xE7\x8E\x8B\xE4\xBA\x94";                           // 王五
const std::string kRongJi = "\xE9\x95\x95\xE5\x9F\xBA";                           // 镕基: 镕 is GBK only
const std::string kYi = "\xE7\xA5\x8E";                                           // 祎: GBK only
const std::string kEmoji = "\xF0\x9F\x98\x80";                                    // U+1F600: GB18030 only
const std::string kExtensionB = "\xF0\xA0\x80\x80";                               // U+20000
const std::string kBaoGao = "\xE6\x8A\xA5\xE5\x91\x8A";                           // 报告
const std::string kZhongWenNeiRong = kZhongWen + "\xE5\x86\x85\xE5\xAE\xB9";      // 中文内容

// Fixed local time and message ID. The offset in minutes is written as a signed ±HHMM zone, so the
// default 480 gives +0800.
MessageStamp Stamp(int offset_minutes = 480) {
  MessageStamp stamp;
  stamp.local_time = ToDateTime(CivilTime{2024, 3, 2, 9, 5, 7});
  stamp.utc_offset_minutes = offset_minutes;
  stamp.message_id = "1.2@example.com";
  return stamp;
}

// Joins every piece the builder hands to the sink into one string. The sink always returns true so
// the build never stops early, and any result other than kNone fails the calling test.
std::string Build(const OutgoingMail& mail, const MessageStamp& stamp) {
  std::string message;
  const BuildError error = BuildMessage(mail, stamp, [&](std::string_view piece) {
    message += piece;
    return true;
  });
  EXPECT_EQ(error, BuildError::kNone);
  return message;
}

std::string Repeat(std::string_view s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

// Byte i is i*7 mod 256, and since 7 is odd, the first 256 bytes hold every byte value once. For
// example, i=37 gives 259 mod 256 = 3.
std::string AllBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  return bytes;
}

// One expected message: the recipients, optional Reply-To, attachments and zone offset go in, and
// expected is the exact text BuildMessage must write with Stamp(offset).
struct Case {
  const char* name;
  std::string subject;
  std::string text;
  std::vector<MailAddress> to;
  std::vector<MailAddress> cc;
  std::string reply_to;
  std::vector<OutgoingAttachment> attachments;
  int offset = 480;
  std::string expected;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  // Pure ASCII gives a us-ascii body, still base64-encoded, and no Cc or Reply-To line. Recipients
  // are joined by commas with no blank, and a named one is written as Name <address>.
  cases.push_back({"ASCII only, no Cc, no Reply-To", "Hello", "Hi there\r\n",
                   {{"", "a@x.com"}, {"Bob", "b@y.com"}}, {}, "", {}, 480,
                   "From: me@example.com\r\n"
                   "To: a@x.com,Bob <b@y.com>\r\n"
                   "Subject: Hello\r\n"
                   "Date: Sat, 02 Mar 2024 09:05:07 +0800\r\n"
                   "Message-ID: <1.2@example.com>\r\n"
                   "MIME-Version: 1.0\r\n"
                   "Content-type: text/plain; charset=\"us-ascii\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "\r\n"
                   "SGkgdGhlcmUNCg=="});
  // Header values and a body that fit GB 2312 are labelled gb2312. Cc follows To, and Reply-To
  // comes after Message-ID. The offset -210 is 3 hours 30 minutes, written -0330.
  cases.push_back({"GB 2312 subject, text and name; Cc and Reply-To", kZhongWenZhuTi, kNiHaoShiJie,
                   {{kZhangSan, "z@x.com"}}, {{"", "c@x.com"}, {"Li", "l@x.com"}}, "r@example.com", {}, -210,
                   "From: me@example.com\r\n"
                   "To: =?gb2312?B?1cXI/Q==?= <z@x.com>\r\n"
                   "Cc: c@x.com,Li <l@x.com>\r\n"
                   "Subject: =?gb2312?B?1tDOxNb3zOI=?=\r\n"
                   "Date: Sat, 02 Mar 2024 09:05:07 -0330\r\n"
                   "Message-ID: <1.2@example.com>\r\n"
                   "Reply-To: r@example.com\r\n"
                   "MIME-Version: 1.0\r\n"
                   "Content-type: text/plain; charset=\"gb2312\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "\r\n"
                   "xOO6w6OsysC95w=="});
  // Characters outside GB 2312 but inside GBK raise the label to gbk, in the header and the body
  // alike.
  cases.push_back({"characters only in GBK", kRongJi, kYi, {{"", "a@x.com"}}, {}, "", {}, 0,
                   "From: me@example.com\r\n"
                   "To: a@x.com\r\n"
                   "Subject: =?gbk?B?6Ua7+Q==?=\r\n"
                   "Date: Sat, 02 Mar 2024 09:05:07 +0000\r\n"
                   "Message-ID: <1.2@example.com>\r\n"
                   "MIME-Version: 1.0\r\n"
                   "Content-type: text/plain; charset=\"gbk\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "\r\n"
                   "tXQ="});
  // Four-byte characters need gb18030. An offset of -30 keeps its minus sign even though the hours
  // are zero.
  cases.push_back({"characters only in GB18030", kEmoji + " hi", kExtensionB + " ok", {{kEmoji, "e@x.com"}}, {}, "",
                   {}, -30,
                   "From: me@example.com\r\n"
                   "To: =?gb18030?B?lDn8Ng==?= <e@x.com>\r\n"
                   "Subject: =?gb18030?B?lDn8NiBoaQ==?=\r\n"
                   "Date: Sat, 02 Mar 2024 09:05:07 -0030\r\n"
                   "Message-ID: <1.2@example.com>\r\n"
                   "MIME-Version: 1.0\r\n"
                   "Content-type: text/plain; charset=\"gb18030\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "\r\n"
                   "lTKCNiBvaw=="});
  // Attachments make the message multipart/mixed with the stamp's default boundary. Each part is
  // base64 in lines of at most 76 characters, so 100 bytes (136 characters) break as 76 plus 60.
  // An ASCII name is written bare. A Chinese name becomes a quoted encoded word plus a filename*
  // value. An ASCII name with quotes or a semicolon is quoted with backslashes plus a
  // percent-encoded filename*. The GBK attachment data goes through as given bytes.
  cases.push_back({"attachments with a plain, a Chinese and a quoted ASCII name", "files", "see files",
                   {{"", "a@x.com"}}, {}, "",
                   {{"report.pdf", AllBytes(100)},
                    {kBaoGao + " 2024.txt", text::Utf8ToGbk(kZhongWenNeiRong)},
                    {"my \"draft\";v2.txt", "x"}},
                   480,
                   "From: me@example.com\r\n"
                   "To: a@x.com\r\n"
                   "Subject: files\r\n"
                   "Date: Sat, 02 Mar 2024 09:05:07 +0800\r\n"
                   "Message-ID: <1.2@example.com>\r\n"
                   "MIME-Version: 1.0\r\n"
                   "Content-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n"
                   "\r\n"
                   "\r\n"
                   "--#BOUNDARY#\r\n"
                   "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "\r\n"
                   "c2VlIGZpbGVz\r\n"
                   "\r\n"
                   "--#BOUNDARY#\r\n"
                   "Content-Type: application/octet-stream; name=report.pdf\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "Content-Disposition: attachment; filename=report.pdf\r\n"
                   "\r\n"
                   "AAcOFRwjKjE4P0ZNVFtiaXB3foWMk5qhqK+2vcTL0tng5+71/AMKERgfJi00O0JJUFdeZWxzeoGI\r\n"
                   "j5adpKuyucDHztXc4+rx+P8GDRQbIikwNz5FTFNaYWhvdn2Ei5KZoKeutQ==\r\n"
                   "\r\n"
                   "--#BOUNDARY#\r\n"
                   "Content-Type: application/octet-stream; name=\"=?gb2312?B?sai45iAyMDI0LnR4dA==?=\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "Content-Disposition: attachment; filename=\"=?gb2312?B?sai45iAyMDI0LnR4dA==?=\";\r\n"
                   " filename*=gb2312''%B1%A8%B8%E6%202024.txt\r\n"
                   "\r\n"
                   "1tDOxMTayN0=\r\n"
                   "\r\n"
                   "--#BOUNDARY#\r\n"
                   "Content-Type: application/octet-stream; name=\"my \\\"draft\\\";v2.txt\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "Content-Disposition: attachment; filename=\"my \\\"draft\\\";v2.txt\";\r\n"
                   " filename*=us-ascii''my%20%22draft%22%3Bv2.txt\r\n"
                   "\r\n"
                   "eA==\r\n"
                   "--#BOUNDARY#--"});
  // Addresses fold after a comma once the line would pass 78 characters. "To: " plus four
  // 17-character addresses and their commas is 76, so the fifth address starts a continuation line
  // that opens with a blank. The Cc line is exactly 78 and stays whole. Empty text leaves nothing
  // after the blank line.
  cases.push_back({"long To folded after a comma, a Cc of exactly 78 characters stays whole", "many", "",
                   {{"", "user1@example.com"}, {"", "user2@example.com"}, {"", "user3@example.com"},
                    {"", "user4@example.com"}, {"", "user5@example.com"}, {"", "user6@example.com"},
                    {kWangWu, "w@example.com"}},
                   {{"", "c1@example.com"}, {"", "c2@example.com"}, {"", "c3@example.com"}, {"", "c4@example.com"},
                    {"", "c5@example.com"}},
                   "", {}, 480,
                   "From: me@example.com\r\n"
                   "To: user1@example.com,user2@example.com,user3@example.com,user4@example.com,\r\n"
                   " user5@example.com,user6@example.com,=?gb2312?B?zfXO5Q==?= <w@example.com>\r\n"
                   "Cc: c1@example.com,c2@example.com,c3@example.com,c4@example.com,c5@example.com\r\n"
                   "Subject: many\r\n"
                   "Date: Sat, 02 Mar 2024 09:05:07 +0800\r\n"
                   "Message-ID: <1.2@example.com>\r\n"
                   "MIME-Version: 1.0\r\n"
                   "Content-type: text/plain; charset=\"us-ascii\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "\r\n"});
  // Each CR and LF in a subject or name becomes one blank, so "\r\n" turns into two blanks and no
  // new header line can begin.
  cases.push_back({"line breaks in the subject and a name become blanks", "Hi\r\nBcc: evil@x.com", "text",
                   {{"Eve\r\nX", "e@x.com"}}, {}, "", {}, 480,
                   "From: me@example.com\r\n"
                   "To: Eve  X <e@x.com>\r\n"
                   "Subject: Hi  Bcc: evil@x.com\r\n"
                   "Date: Sat, 02 Mar 2024 09:05:07 +0800\r\n"
                   "Message-ID: <1.2@example.com>\r\n"
                   "MIME-Version: 1.0\r\n"
                   "Content-type: text/plain; charset=\"us-ascii\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "\r\n"
                   "dGV4dA=="});
  // ASCII that contains "=?" is written as a us-ascii encoded word, so a reader does not take the
  // raw text for an encoded word.
  cases.push_back({"ASCII that a reader would take for an encoded word is encoded", "price =?x?= 5", "a",
                   {{"", "a@x.com"}}, {}, "", {}, 480,
                   "From: me@example.com\r\n"
                   "To: a@x.com\r\n"
                   "Subject: =?us-ascii?B?cHJpY2UgPT94Pz0gNQ==?=\r\n"
                   "Date: Sat, 02 Mar 2024 09:05:07 +0800\r\n"
                   "Message-ID: <1.2@example.com>\r\n"
                   "MIME-Version: 1.0\r\n"
                   "Content-type: text/plain; charset=\"us-ascii\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "\r\n"
                   "YQ=="});
  // Thirty GB 2312 characters do not fit in one encoded word, so the subject becomes two words on
  // folded lines, each holding whole characters.
  cases.push_back({"a long subject in words of whole characters on folded lines",
                   Repeat("\xE4\xB8\xAD", 30), "x", {{"", "a@x.com"}}, {}, "", {}, 480,
                   "From: me@example.com\r\n"
                   "To: a@x.com\r\n"
                   "Subject: =?gb2312?B?1tDW0NbQ1tDW0NbQ1tDW0NbQ1tDW0NbQ1tDW0NbQ1tDW0NbQ1tDW0NbQ1tA=?=\r\n"
                   " =?gb2312?B?1tDW0NbQ1tDW0NbQ1tDW0A==?=\r\n"
                   "Date: Sat, 02 Mar 2024 09:05:07 +0800\r\n"
                   "Message-ID: <1.2@example.com>\r\n"
                   "MIME-Version: 1.0\r\n"
                   "Content-type: text/plain; charset=\"us-ascii\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "\r\n"
                   "eA=="});
  return cases;
}

// The sender is fixed to match the From line of every expected text.
OutgoingMail MailOf(const Case& c) {
  OutgoingMail mail;
  mail.subject = c.subject;
  mail.text = c.text;
  mail.to = c.to;
  mail.cc = c.cc;
  mail.sender = "me@example.com";
  mail.reply_to = c.reply_to;
  mail.attachments = c.attachments;
  return mail;
}

TEST(MessageBuilderTest, WritesWholeMessagesThatOurParserReadsBack) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string message = Build(MailOf(c), Stamp(c.offset));
    EXPECT_EQ(message, c.expected);

    // The expected subject has each CR and LF turned to a blank, as the builder does, because that
    // is what the reader must see.
    const MailInfo back = ParseMail(message);
    std::string subject_seen = c.subject;
    std::replace(subject_seen.begin(), subject_seen.end(), '\r', ' ');
    std::replace(subject_seen.begin(), subject_seen.end(), '\n', ' ');
    EXPECT_EQ(back.subject, subject_seen);
    EXPECT_EQ(back.plain_text, c.text);
    EXPECT_EQ(back.sender_address, "me@example.com");
    // With no Reply-To, the reader falls back to the sender's address.
    EXPECT_EQ(back.reply_address, c.reply_to.empty() ? "me@example.com" : c.reply_to);
    // The parsed date is the local time as written, with no offset applied, so every case reads
    // the same time whatever its zone.
    EXPECT_EQ(back.date, ToDateTime(CivilTime{2024, 3, 2, 9, 5, 7}));
    ASSERT_EQ(back.attachments.size(), c.attachments.size());
    for (size_t i = 0; i < c.attachments.size(); ++i) {
      EXPECT_EQ(back.attachments[i].file_name, c.attachments[i].name);
      EXPECT_EQ(back.attachments[i].part_name, c.attachments[i].name);
      EXPECT_EQ(back.attachments[i].data, c.attachments[i].data);
    }
  }
}

// Splits at each CRLF and keeps the text after the last one even when it is empty: "a\r\nb" gives
// {"a","b"}, and "a\r\n" gives {"a",""}.
std::vector<std::string> Lines(std::string_view message) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = message.find("\r\n"); end != std::string_view::npos; end = message.find("\r\n", start)) {
    lines.emplace_back(message.substr(start, end - start));
    start = end + 2;
  }
  lines.emplace_back(message.substr(start));
  return lines;
}

TEST(MessageBuilderTest, NoLinePassesTheSmtpLimitWhateverTheInput) {
  std::vector<MailAddress> to;
  // Three hundred recipients, every odd one named in Chinese with its number, plus a
  // 2000-character name. The same list goes in both To and Cc to force much folding.
  for (int i = 0; i < 300; ++i) to.push_back({i % 2 ? kZhangSan + std::to_string(i) : "", "user" + std::to_string(i) + "@example.com"});
  to.push_back({std::string(2000, 'n'), "long-name@example.com"});
  // One MiB of data and names long in both GB and ASCII text test the body lines and the filename
  // pieces.
  const std::vector<OutgoingAttachment> files = {
      {Repeat(kBaoGao, 60) + Repeat(kEmoji, 10) + ".bin", AllBytes(1 << 20)},
      {std::string(1500, 'f') + " .txt", "tiny"},
  };
  OutgoingMail mail;
  mail.subject = std::string(3000, 's');
  mail.text = Repeat(kNiHaoShiJie, 2000);
  mail.to = to;
  mail.cc = to;
  mail.sender = "me@example.com";
  mail.attachments = files;
  const std::string message = Build(mail, Stamp());

  // 998 characters without the CRLF is the SMTP line limit. A failure prints only the first 80
  // characters of the line.
  for (const std::string& line : Lines(message)) ASSERT_LE(line.size(), 998u) << line.substr(0, 80);
  // Each address must appear unbroken, so folding never splits an address.
  for (const MailAddress& a : to) EXPECT_NE(message.find(a.address), std::string::npos) << a.address;
  const MailInfo back = ParseMail(message);
  EXPECT_EQ(back.subject, mail.subject);
  EXPECT_EQ(back.plain_text, mail.text);
  ASSERT_EQ(back.attachments.size(), 2u);
  EXPECT_EQ(back.attachments[0].file_name, files[0].name);
  EXPECT_EQ(back.attachments[0].data, files[0].data);
  EXPECT_EQ(back.attachments[1].file_name, files[1].name);
}

TEST(MessageBuilderTest, EncodedWordsHoldWholeCharactersAndDecodeAlone) {
  // One-, two- and four-byte characters in turn, so words end at every offset.
  const std::string text = Repeat("a" + kZhongWen + kEmoji + kRongJi + "b", 20);
  // The words are expected to be gb18030 because the emoji fits no smaller charset.
  const std::string encoded = EncodeWords(text);
  std::string joined;
  size_t start = 0;
  // Words are separated by CRLF plus a blank. When find fails, end becomes the string's size, the
  // last word is taken, and start moves past the size, which ends the loop.
  while (start <= encoded.size()) {
    const size_t end = std::min(encoded.find("\r\n ", start), encoded.size());
    const std::string word = encoded.substr(start, end - start);
    const std::string prefix = "=?gb18030?B?";
    ASSERT_EQ(word.rfind(prefix, 0), 0u) << word;
    ASSERT_EQ(word.substr(word.size() - 2), "?=");
    const size_t base64 = word.size() - prefix.size() - 2;
    // At most 62 base64 characters in whole groups of four, plus the 12-character prefix and "?=",
    // keeps each word within 76 characters.
    EXPECT_LE(base64, 62u);
    EXPECT_EQ(base64 % 4, 0u);
    const std::string alone = DecodeHeaderText(word);
    // EF BF BD is U+FFFD in UTF-8, the replacement character a decoder gives for a cut character,
    // so its absence shows that each word decodes on its own.
    EXPECT_EQ(alone.find("\xEF\xBF\xBD"), std::string::npos) << "a character cut in " << word;
    joined += alone;
    start = end + 3;
  }
  // Joining the separately decoded words gives the text back, so no byte is lost or doubled at a
  // word edge.
  EXPECT_EQ(joined, text);
}

TEST(MessageBuilderTest, LongAttachmentNamesGoInNumberedPieces) {
  const std::string name = Repeat(kBaoGao, 20) + ".txt";
  // The percent-encoded GB 2312 name is too long for one line, so it is written in numbered
  // pieces. Only piece 0 carries the charset and the empty language, each line stays within 78
  // characters, and FindParameter joins the pieces back.
  const std::string parameter = ExtendedParameter("filename", name);
  EXPECT_EQ(parameter.rfind("filename*0*=gb2312''%B1%A8%B8%E6", 0), 0u) << parameter;
  EXPECT_NE(parameter.find(";\r\n filename*1*=%"), std::string::npos);
  for (const std::string& line : Lines(parameter)) EXPECT_LE(line.size(), 78u) << line;
  EXPECT_EQ(FindParameter("attachment; " + parameter, "filename"), name);
}

TEST(MessageBuilderTest, FormatsTheDateInEnglishWithTheWholeOffsetSigned) {
  struct Case {
    CivilTime time;
    int offset;
    const char* expected;
  };
  // Offsets in minutes become ±HHMM, so 345 = 5*60+45 gives +0545, 840 gives +1400, and -720 gives
  // -1200. Day and month names are in English.
  const Case cases[] = {
      {{1999, 12, 31, 23, 59, 59}, -210, "Fri, 31 Dec 1999 23:59:59 -0330"},
      {{2000, 1, 1, 0, 0, 0}, -30, "Sat, 01 Jan 2000 00:00:00 -0030"},
      {{2024, 2, 29, 12, 0, 0}, 345, "Thu, 29 Feb 2024 12:00:00 +0545"},
      {{2025, 4, 7, 1, 2, 3}, 0, "Mon, 07 Apr 2025 01:02:03 +0000"},
      {{2025, 5, 8, 10, 0, 0}, 60, "Thu, 08 May 2025 10:00:00 +0100"},
      {{2021, 6, 15, 8, 0, 0}, -420, "Tue, 15 Jun 2021 08:00:00 -0700"},
      {{2025, 7, 17, 8, 0, 0}, 840, "Thu, 17 Jul 2025 08:00:00 +1400"},
      {{2025, 8, 22, 8, 0, 0}, -720, "Fri, 22 Aug 2025 08:00:00 -1200"},
      {{2023, 9, 10, 8, 0, 0}, 330, "Sun, 10 Sep 2023 08:00:00 +0530"},
      {{2025, 10, 3, 8, 0, 0}, 480, "Fri, 03 Oct 2025 08:00:00 +0800"},
      {{2022, 11, 30, 8, 0, 0}, 480, "Wed, 30 Nov 2022 08:00:00 +0800"},
      {{1899, 12, 29, 23, 0, 0}, 0, "Fri, 29 Dec 1899 23:00:00 +0000"},  // before the zero date-time
  };
  for (const Case& c : cases) EXPECT_EQ(FormatMailDate(ToDateTime(c.time), c.offset), c.expected);
}

// A mail of one header piece, one text piece and two attachments, the second
// large enough to go out in several pieces.
struct PieceRecorder {
  // b.bin is 300 KiB, large enough for the builder to hand it over in several pieces.
  std::vector<OutgoingAttachment> files = {{"a.txt", "small"}, {"b.bin", AllBytes(300 * 1024)}};
  OutgoingMail mail;
  PieceRecorder() {
    mail.subject = "s";
    mail.text = "t";
    mail.to = {{"", "a@x.com"}};
    mail.sender = "me@example.com";
    mail.attachments = files;
  }
};

TEST(MessageBuilderTest, HandsLargeAttachmentsOverInPiecesAndNamesThePartAWriteFailedIn) {
  PieceRecorder recorder;
  std::vector<std::string> pieces;
  // Every piece is recorded so its count and sizes can be checked, and so the cases below can name
  // a piece by its index.
  ASSERT_EQ(BuildMessage(recorder.mail, Stamp(), [&](std::string_view piece) {
              pieces.emplace_back(piece);
              return true;
            }),
            BuildError::kNone);
  ASSERT_GE(pieces.size(), 7u);  // header, text, a.txt, b.bin in 4 or more, the closing boundary
  // No piece reaches 100000 bytes, so large data goes out in bounded pieces.
  for (const std::string& piece : pieces) EXPECT_LT(piece.size(), 100'000u);
  std::string whole;
  for (const std::string& piece : pieces) whole += piece;
  EXPECT_EQ(ParseMail(whole).attachments.at(1).data, recorder.files[1].data);

  struct Case {
    size_t failing_piece;
    BuildError expected;
  };
  // Each case gives the index of the one write the sink rejects and the error expected: the
  // header, the text, the first attachment, a piece inside b.bin, and the final piece. The final
  // piece, the closing boundary, counts as an attachment write.
  const Case cases[] = {
      {0, BuildError::kHeaderWrite},
      {1, BuildError::kTextWrite},
      {2, BuildError::kAttachmentWrite},
      {4, BuildError::kAttachmentWrite},
      {pieces.size() - 1, BuildError::kAttachmentWrite},
  };
  for (const Case& c : cases) {
    size_t calls = 0;
    // calls++ != failing_piece rejects exactly that write. A final count of failing_piece+1 shows
    // the builder stops right after the rejected piece.
    const BuildError error = BuildMessage(recorder.mail, Stamp(), [&](std::string_view) { return calls++ != c.failing_piece; });
    EXPECT_EQ(error, c.expected) << c.failing_piece;
    EXPECT_EQ(calls, c.failing_piece + 1) << "wrote on after a failed piece";
  }
  // Without attachments the header and the text are still two writes, so rejecting the second
  // gives kTextWrite.
  recorder.mail.attachments = {};
  size_t calls = 0;
  EXPECT_EQ(BuildMessage(recorder.mail, Stamp(), [&](std::string_view) { return calls++ == 0; }),
            BuildError::kTextWrite);
}

TEST(MessageBuilderTest, RefusesHeaderValuesThatCannotBeWrittenSafely) {
  // Applies one spoiling change to a valid mail and stamp. The check holds only if the build
  // returns kBadHeaderValue and the sink was never called, so every check runs before the first
  // write.
  const auto refused = [](const std::function<void(OutgoingMail&, MessageStamp&)>& spoil) {
    OutgoingMail mail;
    mail.to = {{"", "a@x.com"}};
    mail.sender = "me@example.com";
    MessageStamp stamp = Stamp();
    spoil(mail, stamp);
    size_t calls = 0;
    const BuildError error = BuildMessage(mail, stamp, [&](std::string_view) { return ++calls > 0; });
    return error == BuildError::kBadHeaderValue && calls == 0;
  };
  EXPECT_TRUE(refused([](OutgoingMail& m, MessageStamp&) { m.sender = "me@example.com\r\nBcc: x@y.com"; }));
  EXPECT_TRUE(refused([](OutgoingMail& m, MessageStamp&) { m.reply_to = "r@example.com\n"; }));
  EXPECT_TRUE(refused([](OutgoingMail& m, MessageStamp&) { m.to.push_back({"", std::string("b@x.com\0", 8)}); }));
  // This address is 306 characters.
  EXPECT_TRUE(refused([](OutgoingMail& m, MessageStamp&) { m.cc = {{"", std::string(300, 'c') + "@x.com"}}; }));
  EXPECT_TRUE(refused([](OutgoingMail&, MessageStamp& s) { s.message_id = ""; }));
  EXPECT_TRUE(refused([](OutgoingMail&, MessageStamp& s) { s.message_id = "a b@x.com"; }));
  EXPECT_TRUE(refused([](OutgoingMail&, MessageStamp& s) { s.boundary = "quote\"d"; }));
  // A 71-character boundary is over MIME's 70-character boundary limit.
  EXPECT_TRUE(refused([](OutgoingMail&, MessageStamp& s) { s.boundary = std::string(71, 'b'); }));
  // 24 * 60 minutes is a whole day's offset.
  EXPECT_TRUE(refused([](OutgoingMail&, MessageStamp& s) { s.utc_offset_minutes = 24 * 60; }));
  // A plain boundary of letters and a hyphen is not refused.
  EXPECT_FALSE(refused([](OutgoingMail&, MessageStamp& s) { s.boundary = "another-boundary"; }));
}

TEST(MessageBuilderTest, MessageIdsAreUniqueAtTheSendersDomain) {
  // The first number is lowercase hex without padding, and the second is padded to 16 hex digits,
  // so 2 gives 0000000000000002. The domain is the text after the sender's at sign.
  EXPECT_EQ(MakeMessageId("me@example.com", 0x65f1c2a0, 0x9b1e44d07a3c2f15), "65f1c2a0.9b1e44d07a3c2f15@example.com");
  // A bracketed domain literal, like an address with no at sign below, gives
  // localhost.localdomain.
  EXPECT_EQ(MakeMessageId("me@[10.0.0.1]", 1, 2), "1.0000000000000002@localhost.localdomain");
  EXPECT_EQ(MakeMessageId("nobody", 1, 2), "1.0000000000000002@localhost.localdomain");
  // Two stamps made in a row must differ in ID, and a stamp from StampNow must build a message
  // without error.
  const MessageStamp first = StampNow("me@example.com");
  EXPECT_NE(first.message_id, StampNow("me@example.com").message_id);
  EXPECT_EQ(first.boundary, kDefaultBoundary);
  OutgoingMail mail;
  mail.to = {{"", "a@x.com"}};
  mail.sender = "me@example.com";
  EXPECT_EQ(BuildMessage(mail, first, [](std::string_view) { return true; }), BuildError::kNone);
}

}  // namespace
}  // namespace vostrel::mime
