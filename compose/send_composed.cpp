/*
 * Sends the mail typed in the compose window over a fresh SMTP session without storing it,
 * reporting each step on the status bar. The pending attachment bytes are moved into a send-side
 * list for the call and moved back when that list is destroyed.
 */
#include <utility>
#include <vector>

#include "browser/mail_list.h"
#include "compose/send_mail.h"
#include "compose/send_message.h"
#include "compose/send_session.h"
#include "core/program.h"

namespace vostrel::compose {
namespace {

// The pending files' bytes are lent to the send and given back afterwards:
// the window keeps them for another send or a save, and a large file is
// never held twice.
class LentAttachments {
 public:
  explicit LentAttachments(std::vector<core::PendingAttachment>& files) : files_(files) {
    lent_.reserve(files.size());
    for (core::PendingAttachment& file : files) lent_.push_back({file.file_name, std::move(file.data)});
  }
  ~LentAttachments() {
    // Restores by index, so the pending list must keep its size and order while lent.
    for (size_t i = 0; i < lent_.size(); ++i) files_[i].data = std::move(lent_[i].data);
  }
  LentAttachments(const LentAttachments&) = delete;
  LentAttachments& operator=(const LentAttachments&) = delete;

  const std::vector<mime::OutgoingAttachment>& files() const { return lent_; }

 private:
  std::vector<core::PendingAttachment>& files_;
  std::vector<mime::OutgoingAttachment> lent_;
};

}  // namespace

void SendComposedMail(core::Program& program, const core::ComposedMail& mail) {
  SendSession session(program);
  session.ShowStatus("正在连接发信服务器......");
  if (!session.Connect()) {
    if (!session.ProgramClosing()) session.ShowStatus(session.ConnectFailureText());
    return;
  }
  session.ShowStatus("连接邮件服务器成功,正在发送邮件");
  std::string failure;
  {
    const LentAttachments files(program.state.pending_attachments);
    const std::string& address = program.state.current_address;
    failure = SendMail(session.client(), {mail.subject, mail.text, mail.to, mail.cc, mail.bcc, address, address,
                                          files.files()});
  }
  // When closing stopped the send, no status, disconnect or relisting follows.
  if (session.ProgramClosing()) return;
  session.ShowStatus(failure.empty() ? "发送邮件成功!" : failure);
  session.client().Disconnect();
  browser::ListFolderMails(program);
}

}  // namespace vostrel::compose
