#include "platform/mime/parse_mail.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/mime/header_block.h"
#include "platform/mime/header_text.h"
#include "platform/mime/mail_date.h"
#include "platform/mime/part_span.h"
#include "platform/text/encoding.h"

namespace vostrel::mime {
namespace {

// A byte array over bytes it does not own, for a stream that only reads;
// the bytes must outlive every object parsed from it.
class BorrowedBytes {
 public:
  explicit BorrowedBytes(const std::string& bytes)
      : array_(g_byte_array_new_take(reinterpret_cast<guint8*>(const_cast<char*>(bytes.data())), bytes.size())) {}
  ~BorrowedBytes() { g_byte_array_free(array_, FALSE); }  // FALSE: the bytes stay
  BorrowedBytes(const BorrowedBytes&) = delete;
  BorrowedBytes& operator=(const BorrowedBytes&) = delete;
  GByteArray* array() const { return array_; }

 private:
  GByteArray* array_;
};

// Deeper nesting than this is not mail but an attack on the stack.
constexpr int kMaxDepth = 32;

void InitGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// The header as written, unfolded, without surrounding blanks.
std::string RawHeader(GMimeObject* object, const char* name) {
  GMimeHeaderList* list = g_mime_object_get_header_list(object);
  GMimeHeader* header = list ? g_mime_header_list_get_header(list, name) : nullptr;
  const char* raw = header ? g_mime_header_get_raw_value(header) : nullptr;
  if (raw == nullptr) return {};
  std::string unfolded;
  for (const char* p = raw; *p; ++p) {
    if (*p != '\r' && *p != '\n') unfolded.push_back(*p);
  }
  return TrimBlanks(unfolded);
}

// Where the object's header lines begin in the parsed bytes, in order; GMime
// gives -1 for a header it did not read from the input.
std::vector<size_t> HeaderOffsets(GMimeObject* object) {
  std::vector<size_t> offsets;
  GMimeHeaderList* list = object ? g_mime_object_get_header_list(object) : nullptr;
  const int count = list ? g_mime_header_list_get_count(list) : 0;
  for (int i = 0; i < count; ++i) {
    const gint64 offset = g_mime_header_get_offset(g_mime_header_list_get_header_at(list, i));
    if (offset >= 0) offsets.push_back(static_cast<size_t>(offset));
  }
  return offsets;
}

std::string ReadStream(GMimeStream* stream) {
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->len) : std::string();
}

// Runs `filter` over `bytes` (completing it when `last`) and appends what
// comes out.
void AppendFiltered(GMimeFilter* filter, char* bytes, size_t size, bool last, std::string& out) {
  if (filter == nullptr) {
    out.append(bytes, size);
    return;
  }
  char* filtered = nullptr;
  size_t filtered_size = 0, prespace = 0;
  if (last) {
    g_mime_filter_complete(filter, bytes, size, 0, &filtered, &filtered_size, &prespace);
  } else {
    g_mime_filter_filter(filter, bytes, size, 0, &filtered, &filtered_size, &prespace);
  }
  out.append(filtered, filtered_size);
}

// The part's content with its transfer encoding undone, decoded from the
// parsed bytes straight into the string: room is taken once (decoding never
// makes content longer), where a memory stream would grow step by step and
// then be copied whole once more.
std::string DecodedContent(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  GMimeStream* source = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
  if (source == nullptr) return {};
  const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
  const bool encoded = encoding == GMIME_CONTENT_ENCODING_BASE64 ||
                       encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
                       encoding == GMIME_CONTENT_ENCODING_UUENCODE;
  GMimeFilter* filter = encoded ? g_mime_filter_basic_new(encoding, FALSE) : nullptr;
  std::string out;
  if (const gint64 length = g_mime_stream_length(source); length > 0) out.reserve(static_cast<size_t>(length));
  g_mime_stream_reset(source);
  char chunk[16 * 1024];
  ssize_t n = 0;
  while ((n = g_mime_stream_read(source, chunk, sizeof(chunk))) > 0) {
    AppendFiltered(filter, chunk, static_cast<size_t>(n), false, out);
  }
  AppendFiltered(filter, chunk, 0, true, out);
  g_mime_stream_reset(source);
  if (filter) g_object_unref(filter);
  return out;
}

std::string SerializedMessage(GMimeMessagePart* part) {
  GMimeMessage* message = g_mime_message_part_get_message(part);
  if (message == nullptr) return {};
  GMimeStream* stream = g_mime_stream_mem_new();
  g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, stream);
  std::string data = ReadStream(stream);
  g_object_unref(stream);
  return data;
}

// A file name from a subject: characters file systems refuse become '_'.
std::string FileNameFromSubject(std::string subject) {
  for (char& c : subject) {
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
      c = '_';
    }
  }
  subject = TrimBlanks(subject);
  return (subject.empty() ? std::string("message") : subject) + ".eml";
}

struct PartHeaders {
  std::string content_type, disposition, encoding, content_id;
  std::string media;  // lower-case type/subtype
  std::optional<std::string> file_name, name;

  explicit PartHeaders(GMimeObject* object)
      : content_type(RawHeader(object, "Content-Type")),
        disposition(RawHeader(object, "Content-Disposition")),
        encoding(TrimBlanksAndQuotes(RawHeader(object, "Content-Transfer-Encoding"))),
        content_id(TrimBlanksAndQuotes(RawHeader(object, "Content-ID"))),
        media(Lowercase(ValueBeforeParameters(content_type))),
        file_name(FindParameter(disposition, "filename")),
        name(FindParameter(content_type, "name")) {
    if (media == "text") media = "text/plain";  // a type without its subtype, as some mailers write it
    if (media.empty()) {
      GMimeContentType* type = g_mime_object_get_content_type(object);
      char* mime_type = type ? g_mime_content_type_get_mime_type(type) : nullptr;
      media = mime_type ? Lowercase(mime_type) : "text/plain";
      g_free(mime_type);
    }
    if (content_id.size() >= 2 && content_id.front() == '<' && content_id.back() == '>') {
      content_id = content_id.substr(1, content_id.size() - 2);
    }
  }

  // A text body rather than an attachment: no file name, not marked as
  // attachment. A name= alone does not make a file: mailers name body parts.
  bool IsBodyText(bool single_part) const {
    if (file_name || Lowercase(ValueBeforeParameters(disposition)) == "attachment") return false;
    if (single_part) return media.rfind("text/", 0) == 0;
    return media == "text/plain" || media == "text/html";
  }
};

class MailCollector {
 public:
  // `input` is what the parser read: enclosed messages are cut from it.
  MailCollector(MailInfo& info, std::string_view input) : info_(info), input_(input) {}

  void Collect(GMimeObject* object, bool in_related, int depth, bool single_part) {
    if (object == nullptr || depth > kMaxDepth) return;
    if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      GMimeContentType* type = g_mime_object_get_content_type(object);
      const bool related = in_related || (type && g_mime_content_type_is_type(type, "multipart", "related"));
      const char* boundary = type ? g_mime_content_type_get_parameter(type, "boundary") : nullptr;
      if (boundary) boundaries_.emplace_back(boundary);
      for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
        Collect(g_mime_multipart_get_part(multipart, i), related, depth + 1, false);
      }
      if (boundary) boundaries_.pop_back();
      return;
    }
    const PartHeaders headers(object);
    if (GMIME_IS_MESSAGE_PART(object)) {
      AttachMessage(GMIME_MESSAGE_PART(object), headers, in_related);
    } else if (GMIME_IS_PART(object)) {
      CollectLeaf(GMIME_PART(object), headers, in_related, single_part);
    }
  }

  void ReplaceContentIds() {
    if (cid_names_.empty() || info_.html_text.empty()) return;
    const std::string& html = info_.html_text;
    const std::string lower = Lowercase(html);
    std::string out;
    size_t copied = 0;
    for (size_t pos = lower.find("cid:"); pos != std::string::npos; pos = lower.find("cid:", pos + 4)) {
      const size_t end = std::min(html.find_first_of("\"'<> \t\r\n)", pos + 4), html.size());
      const auto found = cid_names_.find(html.substr(pos + 4, end - pos - 4));
      if (found == cid_names_.end()) continue;
      out.append(html, copied, pos - copied);
      out += found->second;
      copied = end;
    }
    out.append(html, copied);
    info_.html_text = std::move(out);
  }

 private:
  // A named text part is the body only while no body of its kind came
  // before; after one it is a file the sender attached.
  bool TakesBody(const PartHeaders& headers, bool single_part) const {
    if (!headers.IsBodyText(single_part)) return false;
    if (!headers.name) return true;
    return headers.media == "text/html" ? info_.html_text.empty() : info_.plain_text.empty();
  }

  void CollectLeaf(GMimePart* part, const PartHeaders& headers, bool in_related, bool single_part) {
    if (TakesBody(headers, single_part)) {
      const std::string charset = FindParameter(headers.content_type, "charset").value_or("");
      std::string body = text::DecodeToUtf8(DecodedContent(part), charset);
      if (headers.media == "text/html") {
        if (info_.html_text.empty()) info_.html_text = std::move(body);
      } else if (info_.plain_text.empty()) {
        info_.plain_text = std::move(body);
      } else {
        // A further text part (a list footer, say) is kept rather than lost.
        info_.plain_text += "\r\n" + body;
      }
      return;
    }
    AddAttachment(headers, DecodedContent(part), in_related, "");
  }

  void AttachMessage(GMimeMessagePart* part, const PartHeaders& headers, bool in_related) {
    std::string fallback_name;
    if (GMimeMessage* message = g_mime_message_part_get_message(part)) {
      fallback_name = FileNameFromSubject(DecodeHeaderText(RawHeader(GMIME_OBJECT(message), "Subject")));
    }
    std::optional<std::string> data = MessageAsWritten(part);
    AddAttachment(headers, data ? std::move(*data) : SerializedMessage(part), in_related, fallback_name);
  }

  // The enclosed message's bytes as they stand in the mail, line ends and
  // all: after the part's own header block, or from the message's first
  // header when the part has none (a digest entry); nullopt when unknown.
  std::optional<std::string> MessageAsWritten(GMimeMessagePart* part) const {
    const std::vector<size_t> own = HeaderOffsets(GMIME_OBJECT(part));
    size_t start = std::string_view::npos;
    if (!own.empty()) {
      start = ContentStart(input_, *std::max_element(own.begin(), own.end()), boundaries_);
      if (start == std::string_view::npos) return std::string();
    } else if (GMimeMessage* message = g_mime_message_part_get_message(part)) {
      const std::vector<size_t> inner = HeaderOffsets(GMIME_OBJECT(message));
      if (!inner.empty()) start = *std::min_element(inner.begin(), inner.end());
    }
    if (start > input_.size()) return std::nullopt;
    return std::string(ContentFrom(input_, start, boundaries_));
  }

  void AddAttachment(const PartHeaders& headers, std::string data, bool in_related, const std::string& fallback) {
    AttachmentInfo a;
    a.size = static_cast<int64_t>(data.size());
    a.data = std::move(data);
    a.type = TrimBlanksAndQuotes(ValueBeforeParameters(headers.content_type));
    if (a.type.empty()) a.type = headers.media;
    a.encoding = headers.encoding;
    // Each name stands in for the other, so a stored name is never empty
    // when the part is named at all.
    a.file_name = headers.file_name.value_or(headers.name.value_or(fallback));
    a.part_name = headers.name.value_or(headers.file_name.value_or(fallback));
    a.is_inline = in_related;
    if (!headers.content_id.empty()) {
      cid_names_.emplace(headers.content_id, a.part_name.empty() ? headers.content_id : a.part_name);
    }
    info_.attachments.push_back(std::move(a));
  }

  MailInfo& info_;
  std::string_view input_;
  std::vector<std::string> boundaries_;  // of the enclosing multiparts, innermost last
  std::map<std::string, std::string> cid_names_;
};

// The text between "<" and the next ">", or to the end without one.
std::string Bracketed(const std::string& text) {
  const size_t open = text.find('<');
  const size_t close = text.find('>', open + 1);
  return text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

void FillSender(GMimeObject* message, MailInfo& info) {
  const std::string from = DecodeHeaderText(RawHeader(message, "From"));
  const size_t open = from.find('<');
  if (open == std::string::npos) {
    info.sender_address = TrimBlanks(from);
  } else {
    info.sender_address = TrimBlanks(Bracketed(from));
    if (info.sender_address.empty()) info.sender_address = TrimBlanks(from.substr(0, open));
  }
  const size_t quote = from.find('"');
  const size_t closing = quote == std::string::npos ? quote : from.find('"', quote + 1);
  if (closing != std::string::npos) {
    info.sender_name = TrimBlanks(DecodeHeaderText(from.substr(quote + 1, closing - quote - 1)));
  } else if (open != std::string::npos) {
    info.sender_name = TrimBlanks(DecodeHeaderText(from.substr(0, open)));
  } else {
    info.sender_name = TrimBlanks(from);
  }
  std::string reply = DecodeHeaderText(RawHeader(message, "Reply-To"));
  if (TrimBlanks(reply).empty()) reply = from;
  if (reply.find('<') != std::string::npos) reply = Bracketed(reply);
  info.reply_address = reply.find('@') == std::string::npos ? std::string() : TrimBlanks(reply);
}

void FillHeaders(GMimeObject* message, MailInfo& info) {
  FillSender(message, info);
  info.subject = DecodeHeaderText(RawHeader(message, "Subject"));
  if (info.subject.find("=?") != std::string::npos) info.subject = DecodeHeaderText(info.subject);
  info.date = ParseMailDate(RawHeader(message, "Date"));
}

void Append(GByteArray* bytes, std::string_view text) {
  g_byte_array_append(bytes, reinterpret_cast<const guint8*>(text.data()), static_cast<guint>(text.size()));
}

// The bytes the parser reads: the message with its top header block mended
// where mailers break it. Blanks before the first header line go, and a
// header block that ends at a line that is no header gets its empty line, so
// the parser keeps the other headers and the body.
GMimeStream* MendedInput(std::string_view raw, const HeaderBlock& block) {
  GByteArray* bytes = g_byte_array_sized_new(static_cast<guint>(raw.size() + 2));
  Append(bytes, raw.substr(block.start, block.body - block.start));
  if (block.ends_without_blank_line) {
    // The empty line takes the line break of the header line before it.
    const bool bare_feed = block.body >= 2 && raw[block.body - 2] != '\r';
    Append(bytes, bare_feed ? "\n" : "\r\n");
  }
  Append(bytes, raw.substr(block.body));
  GMimeStream* stream = g_mime_stream_mem_new_with_byte_array(bytes);
  g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream), TRUE);
  return stream;
}

std::string_view StreamBytes(GMimeStream* stream) {
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  return bytes ? std::string_view(reinterpret_cast<const char*>(bytes->data), bytes->len) : std::string_view();
}

}  // namespace

MailInfo ParseMail(std::string_view raw) { return ParseTakenMail(std::string(raw)); }

MailInfo ParseTakenMail(std::string raw) {
  MailInfo info;
  info.raw_source = std::move(raw);
  // GLib counts the parser's bytes in 32 bits.
  if (info.raw_source.size() > UINT_MAX - 2) return info;
  InitGMime();
  // A header block that needs no mending is parsed in place: a stream of
  // its own would be one more copy of the whole message.
  const HeaderBlock block = ReadHeaderBlock(info.raw_source);
  std::optional<BorrowedBytes> borrowed;
  GMimeStream* stream = nullptr;
  if (block.start == 0 && !block.ends_without_blank_line) {
    borrowed.emplace(info.raw_source);
    stream = g_mime_stream_mem_new_with_byte_array(borrowed->array());
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream), FALSE);
  } else {
    stream = MendedInput(info.raw_source, block);
  }
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  g_object_unref(parser);
  if (message == nullptr) {
    g_object_unref(stream);
    return info;
  }
  FillHeaders(GMIME_OBJECT(message), info);
  GMimeObject* body = g_mime_message_get_mime_part(message);
  MailCollector collector(info, StreamBytes(stream));
  collector.Collect(body, false, 0, body != nullptr && !GMIME_IS_MULTIPART(body));
  collector.ReplaceContentIds();
  info.attachment_count = static_cast<int>(info.attachments.size());
  g_object_unref(message);
  g_object_unref(stream);
  return info;
}

}  // namespace vostrel::mime
