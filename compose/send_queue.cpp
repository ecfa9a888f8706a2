#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "browser/mail_list.h"
#include "compose/send_mail.h"
#include "compose/send_message.h"
#include "compose/send_session.h"
#include "core/mail_record.h"
#include "core/program.h"
#include "core/store_schemas.h"

namespace vostrel::compose {
namespace {

// How the run went so far.
struct QueueRun {
  int visited = 0;  // queued mails reached, the number shown while each is sent
  int sent = 0;
  int failed = 0;
  std::string last_failure;
};

// The files stored under the mail's key, in the order they were saved;
// nullopt when fewer are found than the mail counts: it would arrive
// without some of them.
std::optional<std::vector<mime::OutgoingAttachment>> StoredFiles(core::StoreSet& stores,
                                                                   const core::MailRecord& mail) {
  std::vector<mime::OutgoingAttachment> files;
  if (mail.attachment_count <= 0) return files;
  // An empty key would match files that are not this mail's.
  if (mail.id.empty()) return std::nullopt;
  stores.SelectStore(core::kAttachmentAlias);
  if (!stores.HasCurrentStore()) return std::nullopt;
  stores.GoToFirstRecord();
  while (stores.FindText(core::kAttachmentMailId, mail.id)) {
    core::AttachmentRecord record = core::ReadCurrentAttachment(stores);
    files.push_back({std::move(record.file_name), std::move(record.data)});
    stores.SkipRecord();
  }
  if (files.size() < static_cast<size_t>(mail.attachment_count)) return std::nullopt;
  return files;
}

std::string SendStoredMail(SendSession& session, core::StoreSet& stores, const core::MailRecord& mail) {
  const std::optional<std::vector<mime::OutgoingAttachment>> files = StoredFiles(stores, mail);
  if (!files) return "读取邮件附件失败!";
  return SendMail(session.client(), {mail.subject, mail.plain_text, mail.to_addresses, mail.cc_addresses,
                                     mail.bcc_addresses, mail.sender_address, mail.send_reply_address, *files});
}

std::string SentText(int sent) { return "发送邮件成功；共发送" + std::to_string(sent) + "封邮件。"; }

// The last word of a run in which some mail failed (otherwise the last
// success text says it all): how many were sent, how many failed, and why
// the last one did (the texts of earlier ones went by).
std::string FailureClosingText(const QueueRun& run) {
  return "共发送" + std::to_string(run.sent) + "封邮件；" + std::to_string(run.failed) +
         "封邮件发送失败，留待下次发送：" + run.last_failure;
}

// Sends the queued mail at `position`. When the run had a connection, one
// that a failed mail cost is opened afresh first, so that a late reply to
// that mail is never read as the answer to this one.
void SendQueuedMail(SendSession& session, core::Program& program, int64_t position, bool had_connection,
                    QueueRun& run) {
  core::StoreSet& stores = program.stores;
  session.ShowStatus("正在发送第" + std::to_string(++run.visited) + "封邮件");
  if (had_connection && !session.client().IsConnected()) session.client().Reconnect();
  stores.SelectStore(core::kMailAlias);
  stores.GoToRecord(position);
  const std::string failure = SendStoredMail(session, stores, core::ReadCurrentMail(stores));
  if (session.ProgramClosing()) return;
  if (!failure.empty()) {
    ++run.failed;
    run.last_failure = failure;
    session.ShowStatus(failure);
    return;
  }
  stores.SelectStore(core::kMailAlias);
  stores.GoToRecord(position);
  if (!stores.WriteField(core::kMailStatusField, core::kMailAlias, int32_t{core::kSentStatus})) {
    // Sent but still marked queued: the next run would send it twice.
    ++run.failed;
    run.last_failure = "邮件已被服务器接受，但未能记下它已发送!";
    session.ShowStatus(run.last_failure);
    return;
  }
  session.ShowStatus(SentText(++run.sent));
}

bool IsQueued(const core::StoreSet& stores) {
  return core::SameStatus(stores.ReadNumber(core::kMailStatusField), core::kQueuedStatus);
}

}  // namespace

void SendQueuedMails(core::Program& program) {
  SendSession session(program);
  session.ShowStatus("正在连接发信服务器......");
  const bool connected = session.Connect();
  if (session.ProgramClosing()) return;
  session.ShowStatus(connected ? "连接发信服务器成功！." : session.ConnectFailureText());

  core::StoreSet& stores = program.stores;
  stores.SelectStore(core::kMailAlias);
  const int64_t count = stores.RecordCount();
  QueueRun run;
  for (int64_t position = 0; position < count; ++position) {
    stores.SelectStore(core::kMailAlias);
    stores.GoToRecord(position);
    if (!IsQueued(stores)) continue;
    SendQueuedMail(session, program, position, connected, run);
    if (session.ProgramClosing()) return;
  }
  if (run.failed > 0) session.ShowStatus(FailureClosingText(run));
  session.client().Disconnect();
  browser::ListFolderMails(program);
}

}  // namespace vostrel::compose
