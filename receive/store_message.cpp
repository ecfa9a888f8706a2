#include "receive/store_message.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/mail_record.h"
#include "core/program.h"
#include "core/store_failure.h"
#include "core/store_schemas.h"

namespace vostrel::receive {
namespace {

int32_t Clamped(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

// Records of `id` left by a run that ended before the seen record was written.
bool RemovePartialRecords(core::StoreSet& stores, const char* alias, const char* field, const std::string& id) {
  stores.SelectStore(alias);
  stores.GoToFirstRecord();
  if (!stores.FindText(field, id)) return true;
  return stores.DeleteMatching([&stores, field, &id] { return stores.ReadText(field) == id; }) &&
         stores.PurgeDeleted();
}

bool AddAttachments(core::Program& program, const std::string& id) {
  auto& stores = program.stores;
  if (!stores.BeginWrites(core::kAttachmentAlias)) return false;
  for (mime::AttachmentInfo& a : program.state.current_attachments) {
    // The bytes go with the record and are let go once written (the other
    // values stay): the mail record written next must not find them held.
    core::AttachmentRecord record{id,         Clamped(a.size), a.type, a.is_inline ? a.part_name : a.file_name,
                                  a.encoding, std::move(a.data), a.is_inline};
    if (!core::AddAttachmentRecord(stores, record)) {
      stores.CancelWrites(core::kAttachmentAlias);
      return false;
    }
  }
  return stores.CommitWrites(core::kAttachmentAlias);
}

bool AddMail(core::Program& program, const std::string& id, int64_t listed_size) {
  mime::MailInfo& m = program.state.current_mail;
  core::MailRecord record;
  record.id = id;
  record.sender_address = m.sender_address;
  record.subject = m.subject;
  record.date = m.date;
  record.plain_text = std::move(m.plain_text);
  record.attachment_count = Clamped(m.attachment_count);
  record.sender_name = m.sender_name;
  record.reply_address = m.reply_address;
  record.raw_source = std::move(m.raw_source);
  record.html_text = std::move(m.html_text);
  record.size = Clamped(listed_size);
  record.status = core::kReceivedStatus;
  const bool added = core::AddMailRecord(program.stores, record);
  // The message stays the current mail of the program state.
  m.plain_text = std::move(record.plain_text);
  m.raw_source = std::move(record.raw_source);
  m.html_text = std::move(record.html_text);
  return added;
}

}  // namespace

bool WasFetchedBefore(core::Program& program, const std::string& id) {
  auto& stores = program.stores;
  stores.SelectStore(core::kSeenAlias);
  stores.GoToFirstRecord();
  return stores.FindText(core::kMailId, id);
}

std::string StoreReceivedMessage(core::Program& program, const std::string& id, int64_t listed_size) {
  auto& stores = program.stores;
  const auto failed = [&stores](const char* alias) {
    return core::StoreWriteFailureText(stores.PathOf(alias), stores.LastWriteError(alias));
  };
  // The attachments move over rather than being copied: nothing reads them
  // from the mail afterwards, and a copy would double the largest part.
  program.state.current_attachments = std::move(program.state.current_mail.attachments);
  program.state.current_mail.attachments.clear();
  if (!RemovePartialRecords(stores, core::kAttachmentAlias, core::kAttachmentMailId, id) ||
      !AddAttachments(program, id))
    return failed(core::kAttachmentAlias);
  if (!RemovePartialRecords(stores, core::kMailAlias, core::kMailId, id) || !AddMail(program, id, listed_size))
    return failed(core::kMailAlias);
  const int64_t mail_record = stores.CurrentRecord();
  stores.SelectStore(core::kSeenAlias);
  const bool seen = stores.AddRecord({id});
  stores.SelectStore(core::kMailAlias);
  stores.GoToRecord(mail_record);
  return seen ? std::string() : failed(core::kSeenAlias);
}

}  // namespace vostrel::receive
