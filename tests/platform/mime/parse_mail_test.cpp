/*
 * Tests ParseMail, which turns raw message text into a MailInfo of decoded subject, sender, reply
 * address, date, plain and HTML text, and attachments, and also tests ParseMailDate. Each Case
 * pairs raw text with a check function. The loops also require raw_source to equal the input and
 * attachment_count to equal the size of the attachment list. Cases cover charsets and encoded
 * words, MIME structures, irregular real-world layouts, dates, damaged input, and large parts
 * decoded in pieces.
 */
#include "platform/mime/parse_mail.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>

#include "platform/mime/mail_date.h"

namespace vostrel::mime {
namespace {

const std::string kZhongWen = "\xE4\xB8\xAD\xE6\x96\x87";       // 中文
const std::string kKunZhong = "\xE5\xA0\x83\xE4\xB8\xAD";       // 堃中: 堃 is GBK, not GB2312
const std::string kNiHaoShiJie =
    "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C";  // 你好，世界

// Builds the expected DateTime from civil fields, with no zone involved.
DateTime At(int64_t year, int month, int day, int hour, int minute, int second) {
  return ToDateTime(CivilTime{year, month, day, hour, minute, second});
}

struct Case {
  const char* name;
  std::string raw;
  std::function<void(const MailInfo&)> check;
};

// The plain part is UTF-8 quoted-printable with a soft break ("=" at a line end), and the HTML
// part is GBK base64, so each part is decoded by its own charset and encoding.
const std::string kAlternative =
    "From: a@example.com\r\nSubject: alt\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n"
    "--b1\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
    "=E4=BD=A0=E5=A5=BD=\r\n soft break\r\n"
    "--b1\r\nContent-Type: text/html; charset=gbk\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "xOO6w6OsysC95w==\r\n"
    "--b1--\r\n";

// An alternative nested in mixed supplies both texts. The notes part is text/plain but has an
// attachment disposition, and its file name carries blanks that must be trimmed.
const std::string kMixed =
    "From: a@example.com\r\nSubject: files\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
    "--m\r\nContent-Type: multipart/alternative; boundary=\"a\"\r\n\r\n"
    "--a\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nthe text\r\n"
    "--a\r\nContent-Type: text/html\r\n\r\n<p>the html</p>\r\n--a--\r\n"
    "--m\r\nContent-Type: application/pdf; name=\"report.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-Disposition: attachment; filename=\"report.pdf\"\r\n\r\n"
    "JVBERi0=\r\n"
    "--m\r\nContent-Type: text/plain; charset=gbk\r\nContent-Transfer-Encoding: 7bit\r\n"
    "Content-Disposition: attachment; filename=\"  notes.txt \"\r\n\r\nplain notes\r\n"
    "--m--\r\n";

// Decides how cid: links in the HTML are rewritten. A link to a named part takes the part's name,
// a link to an unnamed part takes its content ID, and a link with no matching part is left alone.
// "CID:" shows the scheme is matched regardless of case.
const std::string kRelated =
    "From: a@example.com\r\nSubject: pic\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/related; boundary=\"r\"; type=\"text/html\"\r\n\r\n"
    "--r\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
    "<img src=\"cid:logo@x\"><img src='CID:noname@x'><img src=\"cid:unknown@x\">\r\n"
    "--r\r\nContent-Type: image/png; name=\"logo.png\"\r\nContent-Transfer-Encoding: base64\r\n"
    "Content-ID: <logo@x>\r\n\r\niVBORw0KGgpmYWtl\r\n"
    "--r\r\nContent-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n"
    "Content-ID: <noname@x>\r\n\r\nR0lG\r\n"
    "--r--\r\n";

// The enclosed message's subject contains a slash, which the file name derived from it must not
// keep.
const std::string kForwarded =
    "From: a@example.com\r\nSubject: fwd\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"f\"\r\n\r\n"
    "--f\r\nContent-Type: text/plain\r\n\r\nsee below\r\n"
    "--f\r\nContent-Type: message/rfc822\r\n\r\n"
    "From: b@example.com\r\nSubject: inner/one\r\n\r\ninner body\r\n"
    "--f--\r\n";

TEST(ParseMailTest, ReadsEveryValueRule) {
  const std::vector<Case> cases = {
      {"GBK encoded word and GBK body",
       "From: =?gbk?B?1tDOxA==?= <zw@example.com>\r\nSubject: =?GBK?B?1tDOxA==?=\r\n"
       "Content-Type: text/plain; charset=GBK\r\nContent-Transfer-Encoding: base64\r\n\r\n"
       "xOO6w6OsysC95w==\r\n",
       [](const MailInfo& m) {
         // The charset label is matched regardless of case, and the reply address falls back to
         // the From address when there is no Reply-To.
         EXPECT_EQ(m.subject, kZhongWen);
         EXPECT_EQ(m.sender_name, kZhongWen);
         EXPECT_EQ(m.sender_address, "zw@example.com");
         EXPECT_EQ(m.reply_address, "zw@example.com");
         EXPECT_EQ(m.plain_text, kNiHaoShiJie);
         EXPECT_EQ(m.html_text, "");
         EXPECT_EQ(m.attachment_count, 0);
       }},
      {"gb2312 label on GBK text",
       "From: x@example.com\r\nSubject: =?gb2312?B?iNLW0A==?=\r\n"
       "Content-Type: text/plain; charset=\"gb2312\"\r\n\r\n\x88\xD2\xD6\xD0",
       [](const MailInfo& m) {
         // A gb2312 label is read as GBK, so a GBK-only character in both the header and the body
         // still decodes.
         EXPECT_EQ(m.subject, kKunZhong);
         EXPECT_EQ(m.plain_text, kKunZhong);
       }},
      {"UTF-8, Big5 and Q words; subject decoded twice",
       "From: \"=?utf-8?B?5Lit5paH?=\" <u@example.com>\r\n"
       "Subject: =?big5?B?pKSk5Q==?= =?gbk?Q?=D6=D0=CE=C4?= and =?utf-8?Q?PT91dGYtOD9CPzVMaXQ1cGFIPz0=?=\r\n\r\n",
       [](const MailInfo& m) {
         // The encoded word inside the quoted display name is decoded. The Big5 and GBK words each
         // decode by their own charset, and the blank between the two adjacent words is dropped,
         // while " and " between plain text stays.
         EXPECT_EQ(m.sender_name, kZhongWen);
         EXPECT_EQ(m.sender_address, "u@example.com");
         EXPECT_EQ(m.subject, kZhongWen + kZhongWen + " and " + "PT91dGYtOD9CPzVMaXQ1cGFIPz0=");
       }},
      {"encoded word inside an encoded word",
       "From: a@example.com\r\nSubject: =?utf-8?B?PT91dGYtOD9CPzVMaXQ1cGFIPz0=?=\r\n\r\n",
       [](const MailInfo& m) { EXPECT_EQ(m.subject, kZhongWen); }},
      {"split character across adjacent words",
       "From: a@example.com\r\nSubject: =?UTF-8?B?5Lit5g==?=\r\n =?utf-8?B?loc=?=\r\n\r\n",
       [](const MailInfo& m) { EXPECT_EQ(m.subject, kZhongWen); }},
      {"raw 8-bit GBK header without charset",
       "From: \xD6\xD0\xCE\xC4 <g@example.com>\r\nSubject: \xD6\xD0\xCE\xC4 x\r\n\r\nbody",
       [](const MailInfo& m) {
         // Raw 8-bit header bytes with no charset are read as GBK.
         EXPECT_EQ(m.subject, kZhongWen + " x");
         EXPECT_EQ(m.sender_name, kZhongWen);
         EXPECT_EQ(m.plain_text, "body");
       }},
      {"single-part HTML",
       "From: a@example.com\r\nSubject: h\r\nContent-Type: TEXT/HTML; charset=utf-8\r\n"
       "Content-Transfer-Encoding: quoted-printable\r\n\r\n<b>=E4=B8=AD=E6=96=87</b>",
       [](const MailInfo& m) {
         // The type is matched regardless of case, and a lone HTML part leaves the plain text
         // empty.
         EXPECT_EQ(m.html_text, "<b>" + kZhongWen + "</b>");
         EXPECT_EQ(m.plain_text, "");
       }},
      {"multipart/alternative", kAlternative,
       [](const MailInfo& m) {
         // The soft break is removed, but the blank that opens the next line is kept.
         EXPECT_EQ(m.plain_text, "\xE4\xBD\xA0\xE5\xA5\xBD soft break");
         EXPECT_EQ(m.html_text, kNiHaoShiJie);
         EXPECT_EQ(m.attachment_count, 0);
       }},
      {"multipart/mixed with two attachments", kMixed,
       [](const MailInfo& m) {
         EXPECT_EQ(m.plain_text, "the text");
         EXPECT_EQ(m.html_text, "<p>the html</p>");
         ASSERT_EQ(m.attachment_count, 2);
         ASSERT_EQ(m.attachments.size(), 2u);
         const AttachmentInfo& pdf = m.attachments[0];
         EXPECT_EQ(pdf.type, "application/pdf");
         // file_name comes from the disposition's filename and part_name from the type's name, and
         // both lose their quotes.
         EXPECT_EQ(pdf.file_name, "report.pdf");
         EXPECT_EQ(pdf.part_name, "report.pdf");
         EXPECT_EQ(pdf.encoding, "base64");
         EXPECT_EQ(pdf.data, "%PDF-");
         // size is the decoded length in bytes, not the base64 length.
         EXPECT_EQ(pdf.size, 5);
         EXPECT_FALSE(pdf.is_inline);
         const AttachmentInfo& notes = m.attachments[1];
         EXPECT_EQ(notes.type, "text/plain");
         // Blanks around the quoted file name are trimmed.
         EXPECT_EQ(notes.file_name, "notes.txt");
         EXPECT_EQ(notes.encoding, "7bit");
         EXPECT_EQ(notes.data, "plain notes");
       }},
      {"multipart/related with inline images", kRelated,
       [](const MailInfo& m) {
         EXPECT_EQ(m.html_text, "<img src=\"logo.png\"><img src='noname@x'><img src=\"cid:unknown@x\">");
         ASSERT_EQ(m.attachments.size(), 2u);
         EXPECT_TRUE(m.attachments[0].is_inline);
         EXPECT_EQ(m.attachments[0].part_name, "logo.png");
         EXPECT_EQ(m.attachments[0].type, "image/png");
         // The base64 data is decoded into the raw image bytes.
         EXPECT_EQ(m.attachments[0].data, "\x89PNG\r\n\x1a\nfake");
         EXPECT_TRUE(m.attachments[1].is_inline);
         EXPECT_EQ(m.attachments[1].part_name, "");
       }},
      {"forwarded message is an attachment", kForwarded,
       [](const MailInfo& m) {
         EXPECT_EQ(m.plain_text, "see below");
         ASSERT_EQ(m.attachments.size(), 1u);
         EXPECT_EQ(m.attachments[0].type, "message/rfc822");
         // The file name is the inner subject with its slash turned into an underscore, plus .eml.
         EXPECT_EQ(m.attachments[0].file_name, "inner_one.eml");
         EXPECT_NE(m.attachments[0].data.find("inner body"), std::string::npos);
       }},
      {"quoted RFC 2047 and continued RFC 2231 file names",
       "From: a@example.com\r\nContent-Type: multipart/mixed; boundary=z\r\n\r\n"
       "--z\r\nContent-Type: application/msword; name=\"=?GBK?B?1tDOxC5kb2M=?=\"\r\n"
       "Content-Disposition: attachment; filename=\"=?GBK?B?1tDOxC5kb2M=?=\"\r\n\r\nDOC\r\n"
       "--z\r\nContent-Type: application/octet-stream\r\n"
       "Content-Disposition: attachment;\r\n filename*0*=utf-8''%E4%B8%AD;\r\n filename*1*=%E6%96%87.txt\r\n\r\nTXT\r\n"
       "--z--\r\n",
       [](const MailInfo& m) {
         ASSERT_EQ(m.attachments.size(), 2u);
         // A quoted RFC 2047 word in a parameter is decoded. The continued RFC 2231 pieces are
         // joined and percent-decoded, and part_name gets the same decoded name.
         EXPECT_EQ(m.attachments[0].file_name, kZhongWen + ".doc");
         EXPECT_EQ(m.attachments[0].part_name, kZhongWen + ".doc");
         EXPECT_EQ(m.attachments[1].file_name, kZhongWen + ".txt");
         EXPECT_EQ(m.attachments[1].part_name, kZhongWen + ".txt");
       }},
      {"Reply-To without an at sign",
       "From: Zhang San <zs@example.com>\r\nReply-To: nobody\r\nSubject: r\r\n\r\n",
       [](const MailInfo& m) {
         // A Reply-To with no at sign gives an empty reply address rather than falling back to
         // From.
         EXPECT_EQ(m.reply_address, "");
         EXPECT_EQ(m.sender_name, "Zhang San");
         EXPECT_EQ(m.sender_address, "zs@example.com");
       }},
      {"Reply-To with brackets wins over From",
       "From: a@example.com\r\nReply-To: Desk <desk@example.com>\r\n\r\n",
       [](const MailInfo& m) { EXPECT_EQ(m.reply_address, "desk@example.com"); }},
      {"From without a bracket",
       "From: plain@example.com\r\nSubject: p\r\n\r\n",
       [](const MailInfo& m) {
         EXPECT_EQ(m.sender_address, "plain@example.com");
         // With no brackets, the address also serves as the sender name.
         EXPECT_EQ(m.sender_name, "plain@example.com");
         EXPECT_EQ(m.reply_address, "plain@example.com");
       }},
      {"empty brackets give the text before them",
       "From: lone@example.com <>\r\n\r\n",
       [](const MailInfo& m) { EXPECT_EQ(m.sender_address, "lone@example.com"); }},
      {"date as written, zone not applied",
       "From: a@example.com\r\nDate: Tue, 5 Mar 2024 23:59:07 -0800 (PST)\r\n\r\n",
       [](const MailInfo& m) { EXPECT_EQ(m.date, At(2024, 3, 5, 23, 59, 7)); }},
      {"two-digit years",
       "From: a@example.com\r\nDate: 1 Jan 49 08:30\r\n\r\n",
       [](const MailInfo& m) { EXPECT_EQ(m.date, At(2049, 1, 1, 8, 30, 0)); }},
      {"missing date", "From: a@example.com\r\n\r\nx",
       [](const MailInfo& m) { EXPECT_EQ(m.date, DateTime{}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MailInfo info = ParseMail(c.raw);
    EXPECT_EQ(info.raw_source, c.raw);
    EXPECT_EQ(info.attachment_count, static_cast<int>(info.attachments.size()));
    c.check(info);
  }
}

// Real mailers' ways, in messages written for the test.
const std::string kNamedTextSingle =
    "From: a@example.com\r\nSubject: named\r\n"
    "Content-Type: text/plain; charset=utf-8; name=\"msg.txt\"\r\n\r\nthe body";

// A name on the HTML alternative does not make it a file, but a named text part after the body is
// an attachment.
const std::string kNamedTextParts =
    "From: a@example.com\r\nSubject: named parts\r\n"
    "Content-Type: multipart/mixed; boundary=m\r\n\r\n"
    "--m\r\nContent-Type: multipart/alternative; boundary=a\r\n\r\n"
    "--a\r\nContent-Type: text/plain\r\n\r\nplain\r\n"
    "--a\r\nContent-Type: text/html; name=alt.html\r\n\r\n<p>html</p>\r\n--a--\r\n"
    "--m\r\nContent-Type: text/plain; name=\"log.txt\"\r\n\r\nlog line\r\n--m--\r\n";

// The header ends at the first line that is not a header field. Everything from there, including a
// later line with a colon, is body.
const std::string kNoBlankLine =
    "From: a@example.com\r\nSubject: no blank\r\nthe body line\r\nsecond: line\r\n";

// Uses bare LF line ends, and the header ends at a line of raw GBK text with no blank line before
// it.
const std::string kHeaderEndsAtText =
    "From: a@example.com\nSubject: lf\nContent-Type: text/plain; charset=gbk\n\xD6\xD0\xCE\xC4\n";

// A blank opens the first header line, which could otherwise look like a continuation, yet it is
// still read as From.
const std::string kLeadingBlank =
    " From: lead@example.com\r\nSubject: lead\r\nContent-Type: text/plain\r\n\r\nthe body\r\n";

// A bare "text" type with no subtype is treated as text/plain and decoded as GBK.
const std::string kTypeWithoutSubtype =
    "From: a@example.com\r\nContent-Type: text; charset=gbk\r\n\r\n\xD6\xD0\xCE\xC4";

// The enclosed message has its own line ends (a bare line feed among CRLFs),
// spacing, preamble and boundaries, and a signature line that opens with "--"
// but is no boundary of the mail.
const std::string kInnerMessage =
    "from:   b@example.com\r\nSubject: =?utf-8?B?5Lit5paH?=\r\nContent-Type: multipart/mixed; boundary=in\r\n\r\n"
    "preamble\r\n--in\r\nContent-Type: text/plain\r\n\r\nx\nbare feed\r\n--in--\r\n-- \r\nsignature\r\n";
// The CRLF before "--out" belongs to the boundary, so the first enclosed part's data is
// kInnerMessage exactly. The second enclosed part meets a boundary right after its header.
const std::string kForwardedAsWritten =
    "From: a@example.com\r\nSubject: fwd\r\nContent-Type: multipart/mixed; boundary=\"out\"\r\n\r\n"
    "--out\r\nContent-Type: text/plain\r\n\r\nsee below\r\n"
    "--out\r\nContent-Type: message/rfc822\r\nContent-Disposition: attachment\r\n\r\n" +
    kInnerMessage + "\r\n--out\r\nContent-Type: message/rfc822\r\n\r\n--out--\r\n";

TEST(ParseMailTest, ReadsRealWorldMail) {
  const std::vector<Case> cases = {
      {"named single text part is the body", kNamedTextSingle,
       [](const MailInfo& m) {
         EXPECT_EQ(m.plain_text, "the body");
         EXPECT_EQ(m.attachment_count, 0);
       }},
      {"named alternative is the HTML; a named text after the body is a file", kNamedTextParts,
       [](const MailInfo& m) {
         EXPECT_EQ(m.plain_text, "plain");
         EXPECT_EQ(m.html_text, "<p>html</p>");
         ASSERT_EQ(m.attachments.size(), 1u);
         EXPECT_EQ(m.attachments[0].file_name, "log.txt");
         EXPECT_EQ(m.attachments[0].data, "log line");
       }},
      {"no blank line after the header", kNoBlankLine,
       [](const MailInfo& m) {
         EXPECT_EQ(m.subject, "no blank");
         // The body keeps its CRLFs as written.
         EXPECT_EQ(m.plain_text, "the body line\r\nsecond: line\r\n");
       }},
      {"header ends at a line of text, bare line feeds", kHeaderEndsAtText,
       [](const MailInfo& m) {
         EXPECT_EQ(m.subject, "lf");
         EXPECT_EQ(m.plain_text, kZhongWen + "\n");
       }},
      {"first header line begins with a blank", kLeadingBlank,
       [](const MailInfo& m) {
         EXPECT_EQ(m.sender_address, "lead@example.com");
         EXPECT_EQ(m.subject, "lead");
         EXPECT_EQ(m.plain_text, "the body\r\n");
       }},
      {"text without subtype is text/plain", kTypeWithoutSubtype,
       [](const MailInfo& m) {
         EXPECT_EQ(m.plain_text, kZhongWen);
         EXPECT_EQ(m.attachment_count, 0);
       }},
      {"enclosed message kept as written", kForwardedAsWritten,
       [](const MailInfo& m) {
         EXPECT_EQ(m.plain_text, "see below");
         ASSERT_EQ(m.attachments.size(), 2u);
         EXPECT_EQ(m.attachments[0].data, kInnerMessage);
         EXPECT_EQ(m.attachments[0].size, static_cast<int64_t>(kInnerMessage.size()));
         // The file name comes from the inner subject's decoded encoded word, found despite the
         // lowercase "from:" field name and the extra spacing.
         EXPECT_EQ(m.attachments[0].file_name, kZhongWen + ".eml");
         EXPECT_EQ(m.attachments[1].data, "");  // a boundary right after its header
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MailInfo info = ParseMail(c.raw);
    EXPECT_EQ(info.raw_source, c.raw);
    EXPECT_EQ(info.attachment_count, static_cast<int>(info.attachments.size()));
    c.check(info);
  }
}

TEST(ParseMailTest, DateValues) {
  struct DateCase {
    std::string text;
    DateTime expected;
  };
  // Covers a four-digit year, a GMT zone, two-digit years (50 gives 1950, 00 gives 2000) and
  // month-first order. Impossible dates and text that is not a date give DateTime{}.
  const std::vector<DateCase> cases = {
      {"Mon, 01 Jan 2024 00:00:00 +0800", At(2024, 1, 1, 0, 0, 0)},
      {"29 Feb 2024 12:00:00 GMT", At(2024, 2, 29, 12, 0, 0)},
      {"1 Jan 50 10:00:00", At(1950, 1, 1, 10, 0, 0)},
      {"1 Jan 00 10:00:00", At(2000, 1, 1, 10, 0, 0)},
      {"Jan 2 2020 03:04:05", At(2020, 1, 2, 3, 4, 5)},
      {"30 Feb 2023 10:00:00", DateTime{}},
      {"1 Jan 2024 25:00:00", DateTime{}},
      {"yesterday", DateTime{}},
      {"", DateTime{}},
  };
  for (const DateCase& c : cases) EXPECT_EQ(ParseMailDate(c.text), c.expected) << c.text;
}

TEST(ParseMailTest, MalformedInputNeverCrashes) {
  const std::vector<std::string> seeds = {kAlternative, kMixed, kRelated, kForwarded, kNamedTextParts, kNoBlankLine,
                                         kLeadingBlank, kForwardedAsWritten};
  // The fixed seed makes every run produce the same damaged inputs.
  std::mt19937 random(1234);
  std::vector<std::string> inputs = {"", "\r\n", "garbage without headers", "=?", "Subject: =?gbk?B?\r\n\r\n",
                                     "Content-Type: multipart/mixed; boundary=\"\"\r\n\r\n--\r\n--\r\n",
                                     "Content-Type: multipart/mixed\r\n\r\n--x\r\n"};
  for (const std::string& seed : seeds) {
    // Keeps every prefix at 23-byte steps, so inputs end mid-header, mid-boundary and
    // mid-encoding.
    for (size_t cut = 0; cut < seed.size(); cut += 23) inputs.push_back(seed.substr(0, cut));
    for (int i = 0; i < 40; ++i) {
      std::string mutated = seed;
      // Overwrites eight random positions in the seed with random bytes.
      for (int k = 0; k < 8; ++k) mutated[random() % mutated.size()] = static_cast<char>(random() % 256);
      inputs.push_back(mutated);
    }
  }
  std::string deep;
  // Two hundred nested multipart levels, each opening the next, and none closed.
  for (int i = 0; i < 200; ++i) deep += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\r\n\r\n--b" + std::to_string(i) + "\r\n";
  inputs.push_back(deep);
  for (const std::string& input : inputs) {
    // Only the shape of the result is checked; the real test is that ParseMail returns for every
    // input.
    const MailInfo info = ParseMail(input);
    EXPECT_EQ(info.raw_source, input);
    EXPECT_EQ(info.attachment_count, static_cast<int>(info.attachments.size()));
  }
}

}  // namespace
}  // namespace vostrel::mime

namespace vostrel::mime {
namespace {

// Content is decoded in pieces: every transfer encoding must come out whole
// when its lines, escapes and soft breaks fall across the pieces.
TEST(ParseMailTest, LargePartsDecodeWholeInEveryEncoding) {
  std::string data(199998, '\0');  // whole groups of three: no padding
  // Produces varied bytes; for example, i=8 gives (1048+1) & 0xff = 25.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  for (size_t i = 0; i < data.size(); i += 3) {
    const auto byte = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(data[k])); };
    // Packs three bytes into 24 bits; the loop then takes four 6-bit alphabet indexes from shift
    // 18 down to 0.
    const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) base64 += kAlphabet[(group >> shift) & 63];
    // Nineteen groups make a 76-character line, and each line plus its CRLF is 78. So size % 78 ==
    // 76 marks each full line: 76 after 19 groups, 154 after 38.
    if (base64.size() % 78 == 76) base64 += "\r\n";
  }
  // Quoted-printable: every byte escaped, soft breaks every 75 characters.
  std::string quoted, text;
  for (size_t i = 0; i < 60000; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    text += c;
    char escape[4];
    // Writes "=" and two uppercase hex digits; the buffer holds those three characters and the
    // terminating NUL.
    std::snprintf(escape, sizeof escape, "=%02X", static_cast<unsigned char>(c));
    quoted += escape;
    // After every 25th character, 75 characters of escapes are followed by a soft break.
    if (i % 25 == 24) quoted += "=\r\n";
  }
  const std::string raw =
      "From: a@example.com\r\nSubject: big parts\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
      "--b\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
      quoted + "\r\n--b\r\nContent-Type: application/octet-stream; name=\"d.bin\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n" + base64 + "\r\n--b--\r\n";
  const MailInfo info = ParseMail(raw);
  // Compares with == and prints only the size, so a failure does not dump hundreds of kilobytes.
  EXPECT_TRUE(info.plain_text == text) << info.plain_text.size();
  ASSERT_EQ(info.attachments.size(), 1u);
  EXPECT_TRUE(info.attachments[0].data == data) << info.attachments[0].data.size();
  // size is the decoded byte count, 199998.
  EXPECT_EQ(info.attachments[0].size, static_cast<int64_t>(data.size()));
}

}  // namespace
}  // namespace vostrel::mime
