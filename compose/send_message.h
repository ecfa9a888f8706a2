#pragma once

#include <span>
#include <string>

#include "platform/mime/message_builder.h"
#include "platform/smtp/smtp_client.h"

namespace vostrel::compose {

// One mail as the program holds it: the address lists as typed, texts in UTF-8.
struct MailToSend {
  std::string subject;
  std::string text;
  std::string to;
  std::string cc;
  std::string bcc;
  std::string sender;
  std::string reply_to;  // empty for none
  std::span<const mime::OutgoingAttachment> attachments;  // not owned
};

// Sends the mail over the client's connection. Checks first, in this order,
// the three address lists, the sender and the reply address, so that
// nothing reaches the server for a mail one of them spoils; then the client
// checks the connection and that some recipient exists. Empty when the
// server accepted the mail, else the text the status bar shows.
std::string SendMail(smtp::SmtpClient& client, const MailToSend& mail);

}  // namespace vostrel::compose
