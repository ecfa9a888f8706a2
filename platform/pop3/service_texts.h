/*
 * Chinese texts for the POP3 receiving errors, named after the Pop3Error values from kNotConnected
 * to kCancelled; kNone and the three TLS and certificate values have no text here.
 */
#pragma once

// Error texts of the receiving service, as the user reads them after the
// program's own prefixes.
namespace vostrel::pop3::texts {

// Texts for steps that need an open session: STAT and LIST failures, split into refusal and other
// failure as the enum splits them.
inline constexpr char kNotConnected[] = "还没有连接到服务器。";
inline constexpr char kStatRefused[] = "获取邮件信息错误。";
inline constexpr char kStatOther[] = "未知异常2.";
inline constexpr char kNoSuchMail[] = "没有这封邮件。";
inline constexpr char kListOther[] = "未知异常3.";

// From here the texts follow the enum's order: connecting, logging in, identifiers, retrieval, the
// line and size bounds, and cancellation.
inline constexpr char kBadAddress[] = "服务器地址无效。";
inline constexpr char kConnectTimeout[] = "连接服务器超时。";
inline constexpr char kConnectFailed[] = "无法连接到服务器。";
inline constexpr char kServerClosed[] = "服务器断开了连接。";
inline constexpr char kServerRejected[] = "服务器拒绝了连接。";
inline constexpr char kBadReply[] = "服务器应答错误。";
inline constexpr char kLoginRefused[] = "用户名或密码错误。";
inline constexpr char kBadCredentials[] = "用户名或密码含有无效字符。";
inline constexpr char kIdFailed[] = "获取邮件标识失败。";
inline constexpr char kIdTimeout[] = "获取邮件标识超时。";
inline constexpr char kIdClosed[] = "获取邮件标识时服务器断开了连接。";
inline constexpr char kRetrieveFailed[] = "下载邮件失败。";
inline constexpr char kRetrieveTimeout[] = "下载邮件超时。";
inline constexpr char kRetrieveClosed[] = "下载邮件时服务器断开了连接。";
inline constexpr char kLineTooLong[] = "服务器发送的行过长。";
inline constexpr char kMailTooLarge[] = "邮件比服务器所报的大小大得多。";
inline constexpr char kCancelled[] = "下载已取消。";

}  // namespace vostrel::pop3::texts
