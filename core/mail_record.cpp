/*
 * Converts mail and attachment records between the named-field structs and the store set's
 * positional record values. Adding selects the target store, builds the value list in the store's
 * field order, appends it through StoreSet::AddRecord, then moves the large texts back into the
 * caller's struct. Reading takes each struct field from the current record of whatever store is
 * current, so the caller must already have selected the matching store and moved to the record.
 */
#include "core/mail_record.h"

#include <utility>

#include "core/store_schemas.h"

namespace vostrel::core {
namespace {

// Record values built in place: a braced list would copy each value once more.
template <typename... Values>
RecordValues RecordOf(Values&&... values) {
  // Reserving the exact count lets every emplace_back build its value in place without a
  // reallocation.
  RecordValues record;
  record.reserve(sizeof...(values));
  (record.emplace_back(std::forward<Values>(values)), ...);
  return record;
}

// Moves the string out of the filled position at that index; RecordOf fills every position, so the
// optional is never empty here, and the index must name a text value.
std::string TakeText(RecordValues& record, size_t index) { return std::move(std::get<std::string>(*record[index])); }

// ReadNumber gives a double whatever numeric type the field holds; it is narrowed here to the
// struct's int32_t.
int32_t ReadInteger(const StoreSet& stores, const char* name) { return static_cast<int32_t>(stores.ReadNumber(name)); }

}  // namespace

bool AddMailRecord(StoreSet& stores, MailRecord& m) {
  stores.SelectStore(kMailAlias);
  RecordValues record =
      RecordOf(m.id, m.sender_address, m.subject, m.date, std::move(m.plain_text), m.attachment_count, m.sender_name,
               m.reply_address, std::move(m.raw_source), std::move(m.html_text), m.size, m.status, m.to_addresses,
               m.cc_addresses, m.bcc_addresses, m.send_reply_address);
  const bool added = stores.AddRecord(record);
  // Indexes 4, 8 and 9 are the positions of plain_text, raw_source and html_text in the RecordOf
  // argument list above, counted from 0; reordering that list means changing these too. The texts
  // come back whether or not the add succeeded.
  m.plain_text = TakeText(record, 4);
  m.raw_source = TakeText(record, 8);
  m.html_text = TakeText(record, 9);
  return added;
}

bool AddAttachmentRecord(StoreSet& stores, AttachmentRecord& a) {
  stores.SelectStore(kAttachmentAlias);
  RecordValues record =
      RecordOf(a.mail_id, a.size, a.type, a.file_name, a.encoding, store::Bytes{std::move(a.data)}, a.is_inline);
  const bool added = stores.AddRecord(record);
  // Position 5 is the Bytes value wrapping the moved data; it is unwrapped and returned to the
  // caller.
  a.data = std::move(std::get<store::Bytes>(*record[5]).data);
  return added;
}

MailRecord ReadCurrentMail(const StoreSet& stores) {
  MailRecord m;
  m.id = stores.ReadText(kMailId);
  m.sender_address = stores.ReadText(kSenderAddress);
  m.subject = stores.ReadText(kSubject);
  m.date = stores.ReadDate(kDate);
  m.plain_text = stores.ReadText(kPlainText);
  m.attachment_count = ReadInteger(stores, kAttachmentCount);
  m.sender_name = stores.ReadText(kSenderName);
  m.reply_address = stores.ReadText(kReplyAddress);
  m.raw_source = stores.ReadText(kRawSource);
  m.html_text = stores.ReadText(kHtmlText);
  m.size = ReadInteger(stores, kMailSize);
  m.status = ReadInteger(stores, kMailStatusField);
  m.to_addresses = stores.ReadText(kToAddresses);
  m.cc_addresses = stores.ReadText(kCcAddresses);
  m.bcc_addresses = stores.ReadText(kBccAddresses);
  m.send_reply_address = stores.ReadText(kSendReplyAddress);
  return m;
}

AttachmentRecord ReadCurrentAttachment(const StoreSet& stores) {
  AttachmentRecord a;
  a.mail_id = stores.ReadText(kAttachmentMailId);
  a.size = ReadInteger(stores, kAttachmentSize);
  a.type = stores.ReadText(kAttachmentType);
  a.file_name = stores.ReadText(kAttachmentFileName);
  a.encoding = stores.ReadText(kAttachmentEncoding);
  a.data = stores.ReadBytes(kAttachmentData);
  // Read as a raw field so that a value holding any other type counts as false, not as an error.
  const FieldValue is_inline = stores.ReadField(kAttachmentInline);
  a.is_inline = std::holds_alternative<bool>(is_inline) && std::get<bool>(is_inline);
  return a;
}

}  // namespace vostrel::core
