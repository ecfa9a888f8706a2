#include "platform/mime/message_builder.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text/base64.h"
#include "platform/mime/header_words.h"
#include "platform/mime/mail_date_text.h"
#include "platform/text/encoding.h"

namespace vostrel::mime {
namespace {

constexpr size_t kFoldWidth = 78;     // RFC 5322's recommended line length
constexpr size_t kLongestLine = 998;  // its limit, CR LF not counted
constexpr size_t kLongestAddress = 256;
constexpr size_t kLongestMessageId = 250;
constexpr size_t kLongestBoundary = 70;
constexpr int kMinutesPerDay = 24 * 60;
// Attachment bytes encoded per sink piece: whole Base64 lines, about 78 KB out.
constexpr size_t kPieceBytes = text::kBase64LineBytes * 1024;

bool HasControlByte(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

bool IsWritableAddress(std::string_view address) {
  return address.size() <= kLongestAddress && !HasControlByte(address);
}

bool IsWritableMessageId(std::string_view id) {
  const bool clean = std::all_of(id.begin(), id.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F && c != '<' && c != '>';
  });
  return !id.empty() && id.size() <= kLongestMessageId && clean;
}

bool IsWritableBoundary(std::string_view boundary) {
  const bool clean = std::all_of(boundary.begin(), boundary.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\';
  });
  return !boundary.empty() && boundary.size() <= kLongestBoundary && boundary.back() != ' ' && clean;
}

bool CanWrite(const OutgoingMail& mail, const MessageStamp& stamp) {
  const auto writable = [](const MailAddress& a) { return IsWritableAddress(a.address); };
  return IsWritableAddress(mail.sender) && IsWritableAddress(mail.reply_to) &&
         std::all_of(mail.to.begin(), mail.to.end(), writable) &&
         std::all_of(mail.cc.begin(), mail.cc.end(), writable) && IsWritableMessageId(stamp.message_id) &&
         IsWritableBoundary(stamp.boundary) && std::abs(stamp.utc_offset_minutes) < kMinutesPerDay;
}

// CR, LF and NUL would end a header line early; they become blanks.
std::string BlankLineBreaks(std::string_view text) {
  std::string out(text);
  std::replace_if(out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
  return out;
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A subject or display name as header text: unchanged when it is 7-bit, fits
// in `room` and cannot be mistaken for an encoded word, else encoded words.
std::string HeaderPhrase(std::string_view utf8, size_t room) {
  const std::string clean = BlankLineBreaks(utf8);
  if (IsAscii(clean) && clean.size() <= room && clean.find("=?") == std::string::npos) return clean;
  return EncodeWords(clean);
}

std::string FormatAddress(const MailAddress& a) {
  if (a.name.empty()) return a.address;
  // The entry may stand alone on a folded line: blank, name, " <", address, ">,".
  const size_t room = kLongestLine - std::string_view("Cc: <>,").size() - 1 - a.address.size();
  return HeaderPhrase(a.name, room) + " <" + a.address + ">";
}

// Characters on the last line of `text`, counting from `column` if it has one line only.
size_t ColumnAfter(size_t column, std::string_view text) {
  const size_t last_break = text.rfind("\r\n");
  return last_break == std::string_view::npos ? column + text.size() : text.size() - last_break - 2;
}

// "To: a@x,Name <b@y>\r\n": entries joined by ",", folded after a "," when
// the next entry would carry the line past kFoldWidth.
void AppendAddressHeader(std::string_view field, const std::vector<MailAddress>& list, std::string& out) {
  out += field;
  out += ": ";
  size_t column = field.size() + 2;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string entry = FormatAddress(list[i]);
    if (i > 0) {
      out += ',';
      ++column;
      if (column + std::min(entry.find("\r\n"), entry.size()) > kFoldWidth) {
        out += "\r\n ";
        column = 1;
      }
    }
    out += entry;
    column = ColumnAfter(column, entry);
  }
  out += "\r\n";
}

std::string Header(const OutgoingMail& mail, const MessageStamp& stamp, std::string_view text_charset) {
  std::string header = "From: " + mail.sender + "\r\n";
  AppendAddressHeader("To", mail.to, header);
  if (!mail.cc.empty()) AppendAddressHeader("Cc", mail.cc, header);
  constexpr std::string_view kSubject = "Subject: ";
  header += kSubject;
  header += HeaderPhrase(mail.subject, kLongestLine - kSubject.size());
  header += "\r\nDate: " + FormatMailDate(stamp.local_time, stamp.utc_offset_minutes);
  header += "\r\nMessage-ID: <" + stamp.message_id + ">\r\n";
  if (!mail.reply_to.empty()) header += "Reply-To: " + mail.reply_to + "\r\n";
  header += "MIME-Version: 1.0\r\n";
  if (mail.attachments.empty()) {
    header += "Content-type: text/plain; charset=\"";
    header += text_charset;
    header += "\"\r\nContent-Transfer-Encoding: base64\r\n";
  } else {
    header += "Content-type: multipart/mixed; boundary=\"" + stamp.boundary + "\"\r\n";
  }
  header += "\r\n";
  return header;
}

// A MIME token (RFC 2045): printable ASCII without blanks and tspecials.
bool IsToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F && std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
  });
}

// A quoted parameter value: the name itself, escaped, when it is printable
// ASCII that fits on the line, else encoded words.
std::string QuotedValue(std::string_view name) {
  constexpr size_t kRoom = kLongestLine - std::string_view("Content-Disposition: attachment; filename=\"\";").size();
  const bool printable = std::all_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
  });
  if (printable && name.find("=?") == std::string_view::npos) {
    std::string escaped;
    for (const char c : name) {
      if (c == '"' || c == '\\') escaped += '\\';
      escaped += c;
    }
    if (escaped.size() <= kRoom) return '"' + escaped + '"';
  }
  return '"' + EncodeWords(name) + '"';
}

std::string AttachmentHead(std::string_view file_name, std::string_view boundary) {
  const std::string name = BlankLineBreaks(file_name);
  const bool token = IsToken(name);
  const std::string value = token ? name : QuotedValue(name);
  std::string head = "\r\n\r\n--";
  head += boundary;
  head += "\r\nContent-Type: application/octet-stream; name=" + value;
  head += "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=" + value;
  if (!token) head += ";\r\n " + ExtendedParameter("filename", name);
  head += "\r\n\r\n";
  return head;
}

// `head` and then `bytes` in Base64 lines, in pieces of whole lines.
bool WriteBase64(const MessageSink& sink, std::string head, std::string_view bytes) {
  std::string piece = std::move(head);
  do {
    const std::string_view chunk = bytes.substr(0, kPieceBytes);
    bytes.remove_prefix(chunk.size());
    text::AppendBase64Lines(chunk, piece);
    if (!piece.empty() && !sink(piece)) return false;
    piece.clear();
  } while (!bytes.empty());
  return true;
}

}  // namespace

BuildError BuildMessage(const OutgoingMail& mail, const MessageStamp& stamp, const MessageSink& sink) {
  if (!CanWrite(mail, stamp)) return BuildError::kBadHeaderValue;
  const std::string text_bytes = text::Utf8ToGbk(mail.text);
  const std::string_view charset = text::GbCharsetLabel(text::NeededGbCharset(text_bytes));
  if (!sink(Header(mail, stamp, charset))) return BuildError::kHeaderWrite;
  const bool multipart = !mail.attachments.empty();
  std::string text_head;
  if (multipart) {
    text_head = "\r\n--" + stamp.boundary + "\r\nContent-Type: text/plain; charset=\"";
    text_head += charset;
    text_head += "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  }
  if (!WriteBase64(sink, std::move(text_head), text_bytes)) return BuildError::kTextWrite;
  for (const OutgoingAttachment& attachment : mail.attachments) {
    if (!WriteBase64(sink, AttachmentHead(attachment.name, stamp.boundary), attachment.data)) {
      return BuildError::kAttachmentWrite;
    }
  }
  if (multipart && !sink("\r\n--" + stamp.boundary + "--")) return BuildError::kAttachmentWrite;
  return BuildError::kNone;
}

}  // namespace vostrel::mime
