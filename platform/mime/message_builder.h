#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime/date_time.h"
#include "platform/mime/address_list.h"

namespace vostrel::mime {

// The boundary the program writes between the parts of a mail. Every body
// goes out in Base64, whose alphabet has no "-" or "#", so no body line can
// ever look like it.
inline constexpr std::string_view kDefaultBoundary = "#BOUNDARY#";

// A file handed over with the bytes read when it was added.
struct OutgoingAttachment {
  std::string name;  // the file's name without folder, UTF-8
  std::string data;
};

// A mail to write; texts are UTF-8, addresses as ParseAddressList and
// ParseMailbox gave them. Blind copies have no place here: they receive the
// mail but appear in no header.
struct OutgoingMail {
  std::string subject;
  std::string text;
  std::vector<MailAddress> to;
  std::vector<MailAddress> cc;
  std::string sender;    // bare address
  std::string reply_to;  // bare address; empty for none
  std::span<const OutgoingAttachment> attachments;  // not owned: no extra copy of large files
};

// What makes two builds of one mail differ, given by the caller so that a
// build is a pure function of its inputs.
struct MessageStamp {
  DateTime local_time;         // the Date header's clock time
  int utc_offset_minutes = 0;  // of that local time, within a day either way
  std::string message_id;      // without the angle brackets, e.g. "1a2b.3c4d@example.com"
  std::string boundary = std::string(kDefaultBoundary);
};

// Receives the message in pieces, in order; false when a piece could not be
// written (the build stops there).
using MessageSink = std::function<bool(std::string_view piece)>;

enum class BuildError {
  kNone,
  kBadHeaderValue,  // an address, the Message-ID, the boundary or the offset cannot be written safely; nothing was written
  kHeaderWrite,     // the sink refused the header
  kTextWrite,       // ... the text part
  kAttachmentWrite, // ... an attachment part or the closing boundary
};

// Writes the message that follows SMTP DATA, with CR LF line breaks:
//   From, To, Cc (only with copy entries), Subject, Date, Message-ID,
//   Reply-To (only when given), MIME-Version, "Content-type" (with this lower-case t)
//   and, for a mail without attachments, Content-Transfer-Encoding; an empty
//   line; then the text in Base64 or, with attachments, the multipart/mixed
//   body: the text part, each attachment part after an empty line, and the
//   closing boundary.
// Addresses with a name are "name <address>"; To and Cc join their entries
// with "," and fold after a "," before a line passes 78 characters. The
// subject and display names have CR, LF and NUL turned into blanks; one that
// holds a non-ASCII character, holds "=?" or would not fit on a 998-octet line
// goes out as RFC 2047 words (see EncodeWords), else unchanged. The text and
// the subject and names are written in GBK (GB18030 beyond it) and labelled
// with the smallest of us-ascii, gb2312, gbk, gb18030 that holds them. Base64
// bodies break their lines after every 76 characters. An attachment name
// that is not a plain MIME token (non-ASCII, blanks, ";", quotes, other
// specials) goes out quoted in name= and filename=, with an RFC 2231
// filename*= beside it; a token name stays bare.
// Large attachments are encoded and handed to the sink piece by piece, never
// whole. The transport's part is left to it: this writes neither the end
// mark "\r\n.\r\n" nor dot-stuffing.
BuildError BuildMessage(const OutgoingMail& mail, const MessageStamp& stamp, const MessageSink& sink);

}  // namespace vostrel::mime
