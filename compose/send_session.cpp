#include "compose/send_session.h"

#include "core/program.h"
#include "core/store_schemas.h"

namespace vostrel::compose {
namespace {

constexpr int kReplyLimitMs = 2000;

}  // namespace

SendSession::SendSession(core::Program& program) : program_(program), wait_(program) {
  client_.SetTicker([this] { return wait_.Tick(); });
}

bool SendSession::Connect() {
  core::StoreSet& stores = program_.stores;
  stores.SelectStore(core::kAccountAlias);
  const std::string server = stores.ReadText(core::kSmtpServer);
  const std::string user = stores.ReadText(core::kUserName);
  const std::string password = stores.ReadText(core::kPassword);
  return client_.Connect(server, smtp::kStandardPort, user, password, kReplyLimitMs);
}

void SendSession::ShowStatus(const std::string& text) {
  program_.main_window.status_bar->SetText(0, text);
  wait_.LetEventsRun();
}

}  // namespace vostrel::compose
