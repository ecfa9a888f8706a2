#include "tests/compose/send_test_support.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "core/store_schemas.h"
#include "platform/gui/event_loop.h"
#include "tools/store_files.h"

namespace vostrel::test {

void WriteSendAccount(const ProgramHarness& harness, const SendAccount& account) {
  std::string error;
  if (!tools::WriteAccount(harness.folder().path().string(),
                           {account.pop3_server, account.smtp_server, account.user, account.password, kAccountAddress},
                           error))
    throw std::runtime_error(error);
}

void AddQueuedMails(const ProgramHarness& harness, const std::vector<QueuedMail>& mails,
                    const std::vector<TestAttachment>& attachments) {
  core::StoreSet stores;
  if (!stores.OpenStore(harness.Path(core::MailStoreSchema().file_name), core::kMailAlias) ||
      !stores.OpenStore(harness.Path(core::AttachmentStoreSchema().file_name), core::kAttachmentAlias))
    throw std::runtime_error("stores");
  for (const QueuedMail& m : mails) {
    core::MailRecord record;
    record.id = m.id;
    record.sender_address = m.sender;
    record.subject = m.subject;
    record.plain_text = m.text;
    record.attachment_count = m.attachment_count;
    record.status = m.status;
    record.to_addresses = m.to;
    record.cc_addresses = m.cc;
    record.bcc_addresses = m.bcc;
    record.send_reply_address = m.reply_to;
    stores.SelectStore(core::kMailAlias);
    if (!core::AddMailRecord(stores, record)) throw std::runtime_error("mail record");
  }
  for (const TestAttachment& a : attachments) {
    core::AttachmentRecord record{a.mail_id, static_cast<int32_t>(a.data.size()), a.type, a.file_name,
                                  a.encoding, a.data,   a.is_inline};
    stores.SelectStore(core::kAttachmentAlias);
    if (!core::AddAttachmentRecord(stores, record)) throw std::runtime_error("attachment record");
  }
}

std::vector<int> MailStatuses(ProgramHarness& harness) {
  core::StoreSet& stores = harness.program().stores;
  stores.SelectStore(core::kMailAlias);
  std::vector<int> statuses;
  for (stores.GoToFirstRecord(); stores.CurrentRecord() < stores.RecordCount(); stores.SkipRecord())
    statuses.push_back(static_cast<int>(stores.ReadNumber(core::kMailStatusField)));
  return statuses;
}

StatusTexts::StatusTexts(ProgramHarness& harness) {
  harness.window().status_bar->on_text_set = [this](int pane, const std::string& text) {
    if (pane == 0) texts_.push_back(text);
  };
}

void RunWhen(std::function<bool()> condition, std::function<void()> task) {
  auto look = std::make_shared<std::function<void()>>();
  *look = [condition = std::move(condition), task = std::move(task), self = std::weak_ptr(look)] {
    if (condition()) return task();
    if (auto again = self.lock()) gui::PostTask([again] { (*again)(); });
  };
  gui::PostTask([look] { (*look)(); });
}

std::string HeaderLine(const std::string& message, const std::string& name) {
  const std::string head = message.substr(0, message.find("\r\n\r\n"));
  const std::string key = name + ": ";
  for (size_t start = 0; start < head.size();) {
    const size_t end = std::min(head.find("\r\n", start), head.size());
    if (head.compare(start, key.size(), key) == 0) return head.substr(start + key.size(), end - start - key.size());
    start = end + 2;
  }
  return "";
}

}  // namespace vostrel::test
