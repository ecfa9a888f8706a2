#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/mail_record.h"
#include "tests/support/program_harness.h"

namespace vostrel::test {

inline constexpr const char* kAccountAddress = "xm@example.cn";

// The account record with its sending server; the other fields as named.
struct SendAccount {
  std::string smtp_server;
  std::string user = ProgramHarness::kUser;
  std::string password = "secret";
  std::string pop3_server = "127.0.0.1:1";
};
void WriteSendAccount(const ProgramHarness& harness, const SendAccount& account);

// A mail of the mail store as the send commands read it, queued unless told.
struct QueuedMail {
  std::string id;
  std::string to;
  std::string cc{};
  std::string bcc{};
  std::string subject = "queued";
  std::string text = "text";
  std::string sender = kAccountAddress;
  std::string reply_to = kAccountAddress;
  int32_t status = 2;
  int32_t attachment_count = 0;
};
// Appends the mails and the attachment records to the stores (before Start).
void AddQueuedMails(ProgramHarness& harness, const std::vector<QueuedMail>& mails,
                    const std::vector<TestAttachment>& attachments = {});

// "邮件状态" of every mail record, in store order (the program running).
std::vector<int> MailStatuses(ProgramHarness& harness);

// Every text the status bar's first pane shows from now on, in order.
class StatusTexts {
 public:
  explicit StatusTexts(ProgramHarness& harness);
  StatusTexts(const StatusTexts&) = delete;
  StatusTexts& operator=(const StatusTexts&) = delete;
  const std::vector<std::string>& texts() const { return texts_; }
  void Clear() { texts_.clear(); }

 private:
  std::vector<std::string> texts_;
};

// Runs `task` from the event loop once `condition` holds, looking again
// each time events run (as they do while the program waits on the network).
void RunWhen(std::function<bool()> condition, std::function<void()> task);

// The value of the header `name` in `message` (its first line only), "" when absent.
std::string HeaderLine(const std::string& message, const std::string& name);

}  // namespace vostrel::test
