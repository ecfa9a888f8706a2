/*
 * Turns each receive error into the Chinese message shown to the user. kNone gives an empty
 * string.
 */
#include "receive/pop3_texts.h"

namespace vostrel::receive {

std::string Pop3ErrorText(pop3::Pop3Error error) {
  using E = pop3::Pop3Error;
  switch (error) {
    case E::kNone: return "";
    case E::kNotConnected: return "还没有连接到服务器。";
    case E::kStatRefused: return "获取邮件信息错误。";
    // kStatOther and kListOther differ only in their number, so the two cases stay apart in what
    // the user reports.
    case E::kStatOther: return "未知异常2.";
    case E::kNoSuchMail: return "没有这封邮件。";
    case E::kListOther: return "未知异常3.";
    case E::kBadAddress: return "服务器地址无效。";
    case E::kConnectTimeout: return "连接服务器超时。";
    case E::kConnectFailed: return "无法连接到服务器。";
    case E::kServerClosed: return "服务器断开了连接。";
    case E::kServerRejected: return "服务器拒绝了连接。";
    case E::kBadReply: return "服务器应答错误。";
    case E::kLoginRefused: return "用户名或密码错误。";
    case E::kBadCredentials: return "用户名或密码含有无效字符。";
    case E::kIdFailed: return "获取邮件标识失败。";
    case E::kIdTimeout: return "获取邮件标识超时。";
    case E::kIdClosed: return "获取邮件标识时服务器断开了连接。";
    case E::kRetrieveFailed: return "下载邮件失败。";
    case E::kRetrieveTimeout: return "下载邮件超时。";
    case E::kRetrieveClosed: return "下载邮件时服务器断开了连接。";
    case E::kLineTooLong: return "服务器发送的行过长。";
    case E::kMailTooLarge: return "邮件比服务器所报的大小大得多。";
    case E::kCancelled: return "下载已取消。";
    // This is the only message that tells the user what to do: put plain: before the server
    // address to log in unencrypted.
    case E::kTlsRequired:
      return "无法连接到服务器：服务器不支持加密连接。如确需明文登录，请在服务器地址前加 plain: 。";
    case E::kTlsFailed: return "无法连接到服务器：加密连接失败。";
    case E::kCertificateRejected: return "无法连接到服务器：服务器证书未通过验证。";
  }
  // A value outside the listed enumerators also gives an empty string.
  return "";
}

}  // namespace vostrel::receive
