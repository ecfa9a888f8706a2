/*
 * Builds the trust question from the server kind, address, reason and fingerprint, and shows it as
 * a yes/no warning box; only Yes counts as trust.
 */
#include "core/certificate_question.h"

#include "core/program.h"

namespace vostrel::core {

bool AskToTrustCertificate(Program& program, const std::string& server_kind, const std::string& server,
                           const std::string& reason, const std::string& fingerprint) {
  const std::string text = server_kind + " " + server + " 的证书未通过验证：" + reason + "。\n\nSHA-256 指纹：\n" +
                           fingerprint +
                           "\n\n是否信任此服务器的这一证书？选择“是”后，以后连接此服务器时不再询问；"
                           "证书一旦更换，会再次询问。";
  // Any result other than Yes, including No, returns false.
  return program.ShowMessage(text, gui::MessageButtons::YesNo, gui::MessageIcon::Warning, kCertificateCaption) ==
         gui::MessageBoxResult::Yes;
}

}  // namespace vostrel::core
