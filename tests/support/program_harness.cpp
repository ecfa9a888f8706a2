/*
 * Prepares a program folder with new store files and an account, then starts the program on that
 * folder against a scripted desktop. WriteAccount may be called again to replace the account
 * before Start. AddMails and AddAttachments each open their own StoreSet on a store file, apart
 * from the running program's stores, to write test records. Any failure throws std::runtime_error
 * with the error text or the store name. MailListColumn and MessagesShown read back what the
 * window lists and what the desktop was asked to show.
 */
#include "tests/support/program_harness.h"

#include <stdexcept>

#include "app/program_start.h"
#include "core/mail_record.h"
#include "core/record_store.h"
#include "core/store_schemas.h"
#include "tools/store_files.h"

namespace vostrel::test {

ProgramHarness::ProgramHarness(bool with_account) {
  std::string error;
  if (!tools::CreateStoreFiles(folder_.path().string(), false, error)) throw std::runtime_error(error);
  if (with_account) WriteAccount("127.0.0.1:1");
}

ProgramHarness::~ProgramHarness() {
  // The window is closed only when a program was started and still has one.
  if (program_ && program_->main_window.window) program_->main_window.window->Close();
}

void ProgramHarness::WriteAccount(const std::string& pop3_server, const std::string& user,
                                  const std::string& password) {
  std::string error;
  // The second address and the sender address are the same for every account written.
  if (!tools::WriteAccount(folder_.path().string(), {pop3_server, "127.0.0.1:2", user, password, "xm@example.cn"},
                           error))
    throw std::runtime_error(error);
}

void ProgramHarness::AddMails(const std::vector<TestMail>& mails) {
  core::StoreSet stores;
  if (!stores.OpenStore(Path(core::MailStoreSchema().file_name), core::kMailAlias))
    throw std::runtime_error("mail store");
  for (const TestMail& m : mails) {
    core::MailRecord record;
    record.id = m.id;
    record.sender_address = m.sender_address;
    record.subject = m.subject;
    record.date = m.date;
    record.plain_text = m.text;
    record.attachment_count = m.attachment_count;
    record.sender_name = m.sender_name;
    record.raw_source = m.raw;
    record.html_text = m.html;
    record.size = m.size;
    record.status = m.status;
    record.to_addresses = m.to;
    record.cc_addresses = m.cc;
    record.bcc_addresses = m.bcc;
    record.send_reply_address = m.send_reply_address;
    if (!core::AddMailRecord(stores, record)) throw std::runtime_error("mail record");
  }
}

void ProgramHarness::AddAttachments(const std::vector<TestAttachment>& attachments) {
  core::StoreSet stores;
  if (!stores.OpenStore(Path(core::AttachmentStoreSchema().file_name), core::kAttachmentAlias))
    throw std::runtime_error("attachment store");
  for (const TestAttachment& a : attachments) {
    // The size field is taken from the attachment data's length.
    core::AttachmentRecord record{a.mail_id,  static_cast<int32_t>(a.data.size()), a.type, a.file_name,
                                  a.encoding, a.data,                               a.is_inline};
    if (!core::AddAttachmentRecord(stores, record)) throw std::runtime_error("attachment record");
  }
}

void ProgramHarness::Start() {
  // Building a new Program replaces any earlier one, which is destroyed here.
  program_ = std::make_unique<core::Program>(folder_.path().string(), desktop_);
  app::LoadMainWindow(*program_);
}

std::vector<std::string> ProgramHarness::MailListColumn(int column) {
  std::vector<std::string> cells;
  const gui::ListView& list = *window().mail_list;
  // Rows are read when this is called, so the result reflects the folder shown at that moment.
  for (int row = 0; row < list.RowCount(); ++row) cells.push_back(list.CellText(row, column));
  return cells;
}

std::vector<std::string> ProgramHarness::MessagesShown() const {
  std::vector<std::string> texts;
  for (const auto& call : desktop_.CallsOf(gui::ScriptedDesktop::Kind::Message)) texts.push_back(call.text);
  return texts;
}

}  // namespace vostrel::test
