#include "receive/store_message.h"

#include <algorithm>
#include <limits>
#include <utility>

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

// Record values built in place: a braced list would copy each value, and
// the large ones (raw source, attachment data) are as large as the message.
template <typename... Values>
core::RecordValues RecordOf(Values&&... values) {
  core::RecordValues record;
  record.reserve(sizeof...(values));
  (record.emplace_back(std::forward<Values>(values)), ...);
  return record;
}

// The mail's large texts are lent to its record for the write and taken
// back afterwards, so the message is never held twice for the store.
std::string TakeBack(core::RecordValues& record, size_t index) { return std::move(std::get<std::string>(*record[index])); }

bool AddAttachments(core::Program& program, const std::string& id) {
  auto& stores = program.stores;
  stores.SelectStore(core::kAttachmentAlias);
  if (!stores.BeginWrites(core::kAttachmentAlias)) return false;
  for (mime::AttachmentInfo& a : program.state.current_attachments) {
    core::RecordValues record = RecordOf(id, Clamped(a.size), a.type, a.is_inline ? a.part_name : a.file_name,
                                         a.encoding, store::Bytes{std::move(a.data)}, a.is_inline);
    // The bytes go with the record and are let go once written (the other
    // values stay): the mail record written next must not find them held.
    if (!stores.AddRecord(record)) {
      stores.CancelWrites(core::kAttachmentAlias);
      return false;
    }
  }
  return stores.CommitWrites(core::kAttachmentAlias);
}

bool AddMail(core::Program& program, const std::string& id, int64_t listed_size) {
  mime::MailInfo& m = program.state.current_mail;
  auto& stores = program.stores;
  stores.SelectStore(core::kMailAlias);
  stores.GoToFirstRecord();
  core::RecordValues record =
      RecordOf(id, m.sender_address, m.subject, m.date, std::move(m.plain_text), Clamped(m.attachment_count),
               m.sender_name, m.reply_address, std::move(m.raw_source), std::move(m.html_text), Clamped(listed_size),
               int32_t{core::kReceivedStatus});
  const bool added = stores.AddRecord(record);
  m.plain_text = TakeBack(record, 4);
  m.raw_source = TakeBack(record, 8);
  m.html_text = TakeBack(record, 9);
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
