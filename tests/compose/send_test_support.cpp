/*
 * Helpers the send tests share around a ProgramHarness. WriteSendAccount and AddQueuedMails fill
 * the store files before the program starts. MailStatuses and StatusTexts read the running
 * program's mail store and status bar. RunWhen re-posts a check through the gui event loop until
 * it can run its task, and HeaderLine pulls one header value out of raw message text.
 */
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
  // Braced values go in the order pop3 server, smtp server, user, password, address; a failed
  // write throws with the tool's error text so the test stops before Start.
  if (!tools::WriteAccount(harness.folder().path().string(),
                           {account.pop3_server, account.smtp_server, account.user, account.password, kAccountAddress},
                           error))
    throw std::runtime_error(error);
}

void AddQueuedMails(ProgramHarness& harness, const std::vector<QueuedMail>& mails,
                    const std::vector<TestAttachment>& attachments) {
  std::vector<TestMail> records;
  // Renames QueuedMail fields onto TestMail: sender becomes sender_address and reply_to becomes
  // send_reply_address.
  for (const QueuedMail& m : mails)
    records.push_back({.id = m.id,
                       .subject = m.subject,
                       .text = m.text,
                       .attachment_count = m.attachment_count,
                       .status = m.status,
                       .sender_address = m.sender,
                       .to = m.to,
                       .cc = m.cc,
                       .bcc = m.bcc,
                       .send_reply_address = m.reply_to});
  harness.AddMails(records);
  harness.AddAttachments(attachments);
}

std::vector<int> MailStatuses(ProgramHarness& harness) {
  core::StoreSet& stores = harness.program().stores;
  // Leaves the mail store selected as the current store for whatever runs next.
  stores.SelectStore(core::kMailAlias);
  std::vector<int> statuses;
  // Walks from record 0 while the position is below RecordCount, so an empty store gives an empty
  // vector.
  for (stores.GoToFirstRecord(); stores.CurrentRecord() < stores.RecordCount(); stores.SkipRecord())
    statuses.push_back(static_cast<int>(stores.ReadNumber(core::kMailStatusField)));
  return statuses;
}

StatusTexts::StatusTexts(ProgramHarness& harness) {
  // The hook captures this, which is why copying is deleted; only the first pane's texts are kept.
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
  // Without a blank line, find gives npos and substr keeps the whole message as the head.
  const std::string head = message.substr(0, message.find("\r\n\r\n"));
  const std::string key = name + ": ";
  // Example: head "To: a\r\nSubject: hi" and name Subject. The first line fails, start becomes 7,
  // end 18, and substr(16, 2) returns "hi".
  for (size_t start = 0; start < head.size();) {
    // min turns a missing CRLF on the last line into the head's end. Matching is case-sensitive,
    // and folded continuation lines are not joined.
    const size_t end = std::min(head.find("\r\n", start), head.size());
    if (head.compare(start, key.size(), key) == 0) return head.substr(start + key.size(), end - start - key.size());
    start = end + 2;
  }
  return "";
}

}  // namespace vostrel::test
