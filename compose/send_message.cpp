#include "compose/send_message.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "compose/smtp_texts.h"
#include "platform/mime/address_list.h"
#include "platform/mime/message_stamp.h"

namespace vostrel::compose {
namespace {

using smtp::SmtpError;

// RFC 5321's longest path inside the angle brackets.
constexpr size_t kLongestAddress = 254;

// An address that can stand in RCPT TO and in a header line: a control byte
// (a tab typed into the box) would be refused by the message builder only
// after DATA, when the server already waits for the message.
bool UsableRecipient(const mime::MailAddress& entry) {
  const std::string& a = entry.address;
  return !a.empty() && a.size() <= kLongestAddress && std::none_of(a.begin(), a.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

struct AddressLists {
  std::vector<mime::MailAddress> to, cc, bcc;
};

std::optional<AddressLists> ParseLists(const MailToSend& mail) {
  auto to = mime::ParseAddressList(mail.to);
  auto cc = mime::ParseAddressList(mail.cc);
  auto bcc = mime::ParseAddressList(mail.bcc);
  if (!to || !cc || !bcc) return std::nullopt;
  for (const auto* list : {&*to, &*cc, &*bcc})
    if (!std::all_of(list->begin(), list->end(), UsableRecipient)) return std::nullopt;
  return AddressLists{std::move(*to), std::move(*cc), std::move(*bcc)};
}

// Recipients in the order of their lists: to, copies, blind copies.
std::vector<std::string> Recipients(const AddressLists& lists) {
  std::vector<std::string> recipients;
  for (const auto* list : {&lists.to, &lists.cc, &lists.bcc})
    for (const mime::MailAddress& entry : *list) recipients.push_back(entry.address);
  return recipients;
}

// The builder hands over the header first, then the text, then each
// attachment part beginning with an empty line and its boundary; the piece
// tells the client which part a failed write belonged to.
class PartTagger {
 public:
  explicit PartTagger(std::string_view boundary) : attachment_start_("\r\n\r\n--" + std::string(boundary)) {}

  smtp::MessagePart PartOf(std::string_view piece) {
    if (!header_written_) {
      header_written_ = true;
      return smtp::MessagePart::kHeader;
    }
    if (piece.starts_with(attachment_start_)) part_ = smtp::MessagePart::kAttachment;
    return part_;
  }

 private:
  std::string attachment_start_;
  bool header_written_ = false;
  smtp::MessagePart part_ = smtp::MessagePart::kText;
};

smtp::MessageProducer Producer(const mime::OutgoingMail& mail, const mime::MessageStamp& stamp) {
  return [&mail, &stamp](const smtp::MessageSink& write) {
    PartTagger tagger(stamp.boundary);
    const auto sink = [&](std::string_view piece) { return write(tagger.PartOf(piece), piece); };
    return mime::BuildMessage(mail, stamp, sink) == mime::BuildError::kNone;
  };
}

std::string Failed(SmtpError error) { return SmtpErrorText(error, ""); }

}  // namespace

std::string SendMail(smtp::SmtpClient& client, const MailToSend& mail) {
  const std::optional<AddressLists> lists = ParseLists(mail);
  if (!lists) return Failed(SmtpError::kBadRecipients);
  const std::optional<std::string> sender = mime::ParseMailbox(mail.sender);
  if (!sender) return Failed(SmtpError::kBadSender);
  std::optional<std::string> reply_to = std::string();
  if (!mail.reply_to.empty()) reply_to = mime::ParseMailbox(mail.reply_to);
  if (!reply_to) return Failed(SmtpError::kBadReplyAddress);

  const mime::OutgoingMail outgoing{mail.subject, mail.text, lists->to, lists->cc, *sender, *reply_to,
                                    mail.attachments};
  const mime::MessageStamp stamp = mime::StampNow(*sender);
  const SmtpError error = client.Send({*sender, Recipients(*lists)}, Producer(outgoing, stamp));
  return SmtpErrorText(error, client.LastReply());
}

}  // namespace vostrel::compose
