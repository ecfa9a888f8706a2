/*
 * Builds the fixed header block of an exported mail from values already formatted, with CR LF line
 * ends throughout.
 */
#include "manage/export_text_header.h"

namespace vostrel::manage {

std::string MailTextHeader(const MailTextHeaderValues& v) {
  const std::string rule(64, '=');
  std::string header;
  header += rule + "\r\n";
  // The sender's name and address are joined by full-width parentheses.
  header += "   From: " + v.sender_name + "（" + v.sender_address + "）\r\n";
  header += "     To: " + v.account_address + "\r\n";
  header += "Subject: " + v.subject + "\r\n";
  header += "   Date: " + v.date_text + "\r\n";
  header += rule + "\r\n\r\n";
  return header;
}

}  // namespace vostrel::manage
