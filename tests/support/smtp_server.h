#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vostrel::test {

// A private aiosmtpd SMTP server for integration tests: its own folder, one
// user, listening on 127.0.0.1 at a port chosen at run time, recording every
// mail it accepts. Stopped and removed in the destructor.
class SmtpServer {
 public:
  // What EHLO offers for login: "LOGIN,PLAIN", "PLAIN", "" (no login).
  explicit SmtpServer(std::string mechanisms = "LOGIN,PLAIN");
  ~SmtpServer();
  SmtpServer(const SmtpServer&) = delete;
  SmtpServer& operator=(const SmtpServer&) = delete;

  // Debian's python3 with python3-aiosmtpd.
  static bool IsInstalled();

  // The login it takes (before Start); by default its own user.
  void SetLogin(std::string user, std::string password);
  // Also delivers every accepted message into this Maildir (before Start).
  void DeliverInto(std::string maildir) { maildir_ = std::move(maildir); }

  enum class Tls { kNone, kImplicit, kStartTls };
  // Serves TLS with this certificate and key (PEM files; before Start):
  // from the first byte, or by STARTTLS, which it then requires before a
  // login or a mail and before it offers AUTH at all.
  void UseTls(Tls tls, std::string certificate, std::string key) {
    tls_ = tls;
    certificate_ = std::move(certificate);
    key_ = std::move(key);
  }

  // Starts the server and waits until it accepts connections.
  bool Start();
  void Stop();

  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  const std::string& folder() const { return folder_; }

  struct Mail {
    std::string greeting;        // "EHLO" or "HELO"
    bool tls = false;            // whether it came over TLS
    std::string auth_mechanism;  // "LOGIN", "PLAIN" or "" without login
    std::string auth_user;
    std::string sender;
    std::vector<std::string> recipients;
    std::string message;  // as received, dot-stuffing undone
  };
  // Every mail accepted so far, in order (a recipient whose local part
  // begins with "refused" is answered 550 and is not among them). A mail is recorded before the
  // server answers its end mark, so a client that got 250 finds it here.
  std::vector<Mail> Mails() const;

 private:
  bool WaitUntilListening();

  std::string mechanisms_;
  std::string folder_;
  std::string maildir_;
  Tls tls_ = Tls::kNone;
  std::string certificate_;
  std::string key_;
  std::string user_ = "sender";
  std::string password_ = "smtp-secret";
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace vostrel::test
