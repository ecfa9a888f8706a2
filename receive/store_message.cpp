#include "receive/store_message.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/mail_record.h"
#include "core/program_state.h"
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

bool AddAttachments(core::StoreSet& stores, core::ProgramState& state, const std::string& id) {
  for (mime::AttachmentInfo& a : state.current_attachments) {
    // The bytes go with the record and are let go once written (the other
    // values stay): the mail record written next must not find them held.
    core::AttachmentRecord record{id,         Clamped(a.size), a.type, a.is_inline ? a.part_name : a.file_name,
                                  a.encoding, std::move(a.data), a.is_inline};
    if (!core::AddAttachmentRecord(stores, record)) return false;
  }
  return true;
}

bool AddMail(core::StoreSet& stores, mime::MailInfo& m, const std::string& id, int64_t listed_size) {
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
  const bool added = core::AddMailRecord(stores, record);
  // The message stays the current mail of the program state.
  m.plain_text = std::move(record.plain_text);
  m.raw_source = std::move(record.raw_source);
  m.html_text = std::move(record.html_text);
  return added;
}

// The writes of one message; the alias of the store whose write failed, or nullptr.
const char* WriteMessage(core::StoreSet& stores, core::ProgramState& state, const std::string& id,
                         int64_t listed_size) {
  if (!RemovePartialRecords(stores, core::kAttachmentAlias, core::kAttachmentMailId, id) ||
      !AddAttachments(stores, state, id))
    return core::kAttachmentAlias;
  if (!RemovePartialRecords(stores, core::kMailAlias, core::kMailId, id) ||
      !AddMail(stores, state.current_mail, id, listed_size))
    return core::kMailAlias;
  const int64_t mail_record = stores.CurrentRecord();
  stores.SelectStore(core::kSeenAlias);
  if (!stores.AddRecord({id})) return core::kSeenAlias;
  stores.SelectStore(core::kMailAlias);
  stores.GoToRecord(mail_record);
  return nullptr;
}

std::string FailureOf(core::StoreSet& stores, const char* alias) {
  return core::StoreWriteFailureText(stores.PathOf(alias), stores.LastWriteError(alias));
}

}  // namespace

std::string BeginReceiveStores(core::StoreSet& stores) {
  for (size_t i = 0; i < kReceiveStores.size(); ++i) {
    if (!stores.BeginWrites(kReceiveStores[i])) {
      const std::string text = FailureOf(stores, kReceiveStores[i]);
      CancelReceiveStores(stores, i);
      return text;
    }
  }
  return {};
}

std::string CommitReceiveStores(core::StoreSet& stores) {
  for (size_t i = 0; i < kReceiveStores.size(); ++i) {
    if (!stores.CommitWrites(kReceiveStores[i])) {
      const std::string text = FailureOf(stores, kReceiveStores[i]);
      for (size_t later = kReceiveStores.size(); later > i + 1;) stores.CancelWrites(kReceiveStores[--later]);
      return text;
    }
  }
  return {};
}

void CancelReceiveStores(core::StoreSet& stores, size_t begun) {
  while (begun > 0) stores.CancelWrites(kReceiveStores[--begun]);
}

std::string StoreReceivedMessage(core::StoreSet& stores, core::ProgramState& state, const std::string& id,
                                 int64_t listed_size) {
  // The attachments move over rather than being copied: nothing reads them
  // from the mail afterwards, and a copy would double the largest part.
  state.current_attachments = std::move(state.current_mail.attachments);
  state.current_mail.attachments.clear();
  if (std::string text = BeginReceiveStores(stores); !text.empty()) return text;
  if (const char* alias = WriteMessage(stores, state, id, listed_size)) {
    const std::string text = FailureOf(stores, alias);
    CancelReceiveStores(stores);
    return text;
  }
  // Units already committed when one fails are kept without the seen record:
  // the next run removes them and fetches the message again.
  if (std::string text = CommitReceiveStores(stores); !text.empty()) return text;
  stores.SelectStore(core::kMailAlias);
  return {};
}

}  // namespace vostrel::receive
