/*
 * Saves a composed mail as queued under a fresh local key. The pending files are written first, as
 * one batch that is committed or cancelled whole. Then the mail record is added, and if that fails
 * the files just written are deleted. The status bar reports the result and the folder list is
 * redrawn.
 */
#include "compose/save_mail.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "browser/mail_list.h"
#include "compose/local_mail_key.h"
#include "core/mail_record.h"
#include "core/program.h"
#include "core/store_schemas.h"
#include "platform/os/local_time.h"

namespace vostrel::compose {
namespace {

// Sizes and counts above the int32 maximum are stored as that maximum rather than wrapping.
int32_t Clamped(size_t value) {
  return static_cast<int32_t>(std::min<size_t>(value, std::numeric_limits<int32_t>::max()));
}

// The files as one unit under the mail's key. Their bytes are lent to the
// write and given back: the window may save or send them again.
bool AddAttachments(core::StoreSet& stores, std::vector<core::PendingAttachment>& files, const std::string& key) {
  if (files.empty()) return true;
  if (!stores.BeginWrites(core::kAttachmentAlias)) return false;
  for (core::PendingAttachment& file : files) {
    // The file's bytes are moved into the record, so a large file is not copied; they are moved
    // back right after, whether or not the add succeeded.
    core::AttachmentRecord record{key, Clamped(file.data.size()), "", file.file_name, "", std::move(file.data), false};
    const bool added = core::AddAttachmentRecord(stores, record);
    file.data = std::move(record.data);
    // One failed file cancels the whole batch, so none of the files stay stored.
    if (!added) {
      stores.CancelWrites(core::kAttachmentAlias);
      return false;
    }
  }
  // A failed commit is cancelled too, leaving the store without any of the batch.
  if (stores.CommitWrites(core::kAttachmentAlias)) return true;
  stores.CancelWrites(core::kAttachmentAlias);
  return false;
}

// Takes back files already stored when their mail could not be: no file is
// left under a key that no mail carries.
void RemoveAttachments(core::StoreSet& stores, const std::string& key) {
  stores.SelectStore(core::kAttachmentAlias);
  if (stores.DeleteMatching([&stores, &key] { return stores.ReadText(core::kAttachmentMailId) == key; }))
    stores.PurgeDeleted();
}

bool AddMail(core::Program& program, const core::ComposedMail& mail, const std::string& key, DateTime now,
             size_t file_count) {
  const core::ProgramState& state = program.state;
  core::MailRecord record;
  record.id = key;
  record.sender_address = state.current_address;
  record.subject = mail.subject;
  record.date = now;
  record.plain_text = mail.text;
  record.attachment_count = Clamped(file_count);
  record.sender_name = state.current_user_name;
  record.status = core::kQueuedStatus;
  record.to_addresses = mail.to;
  record.cc_addresses = mail.cc;
  record.bcc_addresses = mail.bcc;
  record.send_reply_address = state.current_address;
  return core::AddMailRecord(program.stores, record);
}

bool StoreMailWithFiles(core::Program& program, const core::ComposedMail& mail) {
  core::StoreSet& stores = program.stores;
  std::vector<core::PendingAttachment>& files = program.state.pending_attachments;
  const DateTime now = os::LocalNow();
  const std::string key = NewLocalMailKey(stores, now);
  // Files go first so the mail record, once present, finds its files; the count passed is the
  // list's size, which the moves leave unchanged.
  if (!AddAttachments(stores, files, key)) return false;
  if (AddMail(program, mail, key, now, files.size())) return true;
  if (!files.empty()) RemoveAttachments(stores, key);
  return false;
}

}  // namespace

void SaveComposedMail(core::Program& program, const core::ComposedMail& mail) {
  gui::StatusBar& status = *program.main_window.status_bar;
  if (StoreMailWithFiles(program, mail)) {
    status.SetText(0, "成功保存邮件！");
    // Each text replaces the previous one in the first pane; with three files the pane ends on the
    // third file's text.
    for (size_t i = 1; i <= program.state.pending_attachments.size(); ++i)
      status.SetText(0, "保存第" + std::to_string(i) + "附件成功！");
  } else {
    status.SetText(0, "保存邮件失败！");
  }
  browser::ListFolderMails(program);
}

}  // namespace vostrel::compose
