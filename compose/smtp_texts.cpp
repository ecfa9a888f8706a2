/*
 * Maps each SMTP error to the Chinese text the status bar shows for it.
 */
#include "compose/smtp_texts.h"

namespace vostrel::compose {

std::string SmtpErrorText(smtp::SmtpError error, std::string_view last_reply) {
  using E = smtp::SmtpError;
  switch (error) {
    case E::kNone: return "";
    case E::kBadRecipients: return "目的邮件地址格式错误!";
    case E::kBadSender: return "发信人邮件地址格式错误!";
    case E::kBadReplyAddress: return "回复邮件地址格式错误!";
    case E::kNotConnected: return "未连接到SMTP服务器!";
    case E::kNoRecipients: return "未指定发送地址!";
    case E::kWriteFailed: return "发送数据失败!";
    case E::kHeaderWriteFailed: return "发送邮件头失败!";
    case E::kTextWriteFailed: return "发送邮件内容失败!";
    case E::kAttachmentWriteFailed: return "发送附件数据失败!";
    case E::kTimeout: return "接收数据超时!";
    case E::kNetworkError: return "网络出错!";
    case E::kBadReply: return "等待SMTP邮件服务器响应失败!";
    // A refusal shows the server's last reply unchanged, which may be empty.
    case E::kRefused: return std::string(last_reply);
    // Only a failed connect reports these, and it shows its own text.
    case E::kBadServerAddress:
    case E::kConnectFailed: return "连接发信服务器失败！";
    // Only closing the program stops a send; nobody reads this.
    case E::kCancelled: return "发送已取消!";
    // The text tells the person how to ask for an unencrypted connection, by putting a prefix
    // before the server address.
    case E::kTlsRequired:
      return "无法连接到发信服务器：服务器不支持加密连接。如确需明文发送，请在服务器地址前加 plain: 。";
    case E::kTlsFailed: return "无法连接到发信服务器：加密连接失败。";
    case E::kCertificateRejected: return "无法连接到发信服务器：服务器证书未通过验证。";
  }
  // Reached only for a value outside the listed cases, giving an empty text like kNone.
  return "";
}

}  // namespace vostrel::compose
