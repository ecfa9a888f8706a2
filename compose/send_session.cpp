/*
 * Holds one SMTP client and a network wait for a send command, with the client's ticker running
 * the wait during network steps. Connect reads the account record and loads the fingerprints
 * trusted for the server. On a rejected certificate it asks the person before making one further
 * attempt.
 */
#include "compose/send_session.h"

#include "compose/smtp_texts.h"
#include "core/certificate_question.h"
#include "core/certificate_trust.h"
#include "core/program.h"
#include "core/store_schemas.h"

namespace vostrel::compose {
namespace {

constexpr int kReplyLimitMs = 2000;

}  // namespace

SendSession::SendSession(core::Program& program) : program_(program), wait_(program) {
  // The client calls back into the wait while it waits on the network.
  client_.SetTicker([this] { return wait_.Tick(); });
}

bool SendSession::Connect() {
  program_.stores.SelectStore(core::kAccountAlias);
  const std::string server = program_.stores.ReadText(core::kSmtpServer);
  client_.SetTrustedCertificates(core::TrustedFingerprints(program_.PathOf(core::kTrustFileName), server));
  // The second attempt runs only when the first failed on a certificate the person now trusts.
  return ConnectToAccountServer(server) || (TrustRefusedCertificate(server) && ConnectToAccountServer(server));
}

bool SendSession::ConnectToAccountServer(const std::string& server) {
  core::StoreSet& stores = program_.stores;
  stores.SelectStore(core::kAccountAlias);
  const std::string user = stores.ReadText(core::kUserName);
  const std::string password = stores.ReadText(core::kPassword);
  return client_.Connect(server, smtp::kStandardPort, user, password, kReplyLimitMs);
}

bool SendSession::TrustRefusedCertificate(const std::string& server) {
  const net::TlsOutcome& tls = client_.LastTls();
  // No question is asked while closing, for any other failure, or without a fingerprint to show.
  if (ProgramClosing() || client_.LastError() != smtp::SmtpError::kCertificateRejected || tls.fingerprint.empty())
    return false;
  const std::string fingerprint = tls.fingerprint;
  // The box waits for the person: input must reach it.
  wait_.End();
  const bool yes =
      core::AskToTrustCertificate(program_, "发信服务器", server, core::CertificateProblemText(tls.problem), fingerprint);
  wait_.Begin();
  if (!yes) return false;
  // The updated trust list replaces the client's set before the retry.
  client_.SetTrustedCertificates(core::TrustFromNowOn(program_.PathOf(core::kTrustFileName), server, fingerprint));
  return true;
}

std::string SendSession::ConnectFailureText() const {
  const std::string text = "连接发信服务器失败！";
  switch (client_.LastError()) {
    case smtp::SmtpError::kCertificateRejected:
      return text + core::CertificateProblemText(client_.LastTls().problem) + "。";
    case smtp::SmtpError::kTlsRequired:
    case smtp::SmtpError::kTlsFailed:
      return text + SmtpErrorText(client_.LastError(), client_.LastReply());
    default:
      return text;
  }
}

void SendSession::ShowStatus(const std::string& text) {
  program_.main_window.status_bar->SetText(0, text);
  // Pending window events are processed so the new text paints while the send blocks.
  wait_.LetEventsRun();
}

}  // namespace vostrel::compose
