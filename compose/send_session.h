#pragma once

#include <string>

#include "core/network_wait.h"
#include "platform/smtp/smtp_client.h"

namespace vostrel::core {
class Program;
}

namespace vostrel::compose {

// What both send commands share: the SMTP client and the wait on the
// network. While a session lives the main window paints but takes no input
// except closing the program, which stops the step under way.
class SendSession {
 public:
  explicit SendSession(core::Program& program);
  SendSession(const SendSession&) = delete;
  SendSession& operator=(const SendSession&) = delete;

  // Connects with the sending server, user name and password of the account
  // store's current record, port 25 unless the server text names one. A
  // certificate that fails its checks is trusted when the person trusted it
  // before or says so now (then it is remembered and the connection tried
  // once more).
  bool Connect();
  // "连接发信服务器失败！", with the reason beside it when encryption failed.
  std::string ConnectFailureText() const;
  // Replaces the text of the status bar's first pane and lets it paint.
  void ShowStatus(const std::string& text);
  bool ProgramClosing() const { return wait_.ProgramClosing(); }

  smtp::SmtpClient& client() { return client_; }

 private:
  bool ConnectToAccountServer(const std::string& server);
  // After a refused certificate: whether the person trusts it now.
  bool TrustRefusedCertificate(const std::string& server);

  core::Program& program_;
  core::NetworkWait wait_;
  smtp::SmtpClient client_;
};

}  // namespace vostrel::compose
