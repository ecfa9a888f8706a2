#pragma once

#include <cstdint>
#include <string>

#include "core/record_store.h"

namespace vostrel::core {

// A mail record of the mail store by its named fields.
struct MailRecord {
  std::string id;
  std::string sender_address;
  std::string subject;
  DateTime date{};
  std::string plain_text;
  int32_t attachment_count = 0;
  std::string sender_name;
  std::string reply_address;  // "回信地址", the Reply-To of a received mail
  std::string raw_source;
  std::string html_text;
  int32_t size = 0;
  int32_t status = 0;
  std::string to_addresses;
  std::string cc_addresses;
  std::string bcc_addresses;
  std::string send_reply_address;  // "回复邮件地址", the Reply-To of a mail to send
};

// An attachment record of the attachment store by its named fields.
struct AttachmentRecord {
  std::string mail_id;
  int32_t size = 0;
  std::string type;
  std::string file_name;
  std::string encoding;
  std::string data;
  bool is_inline = false;
};

// Appends the record to the mail store, which becomes current on it. The
// large texts (text, raw source, HTML) are lent to the write and given back,
// so a message-sized mail is never held twice for the store.
bool AddMailRecord(StoreSet& stores, MailRecord& mail);
// Appends the record to the attachment store, lending its data the same way.
bool AddAttachmentRecord(StoreSet& stores, AttachmentRecord& attachment);

// The current record of the current store (the mail store), every field.
MailRecord ReadCurrentMail(const StoreSet& stores);
// The current record of the current store (the attachment store), every field.
AttachmentRecord ReadCurrentAttachment(const StoreSet& stores);

}  // namespace vostrel::core
