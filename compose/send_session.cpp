#include "compose/send_session.h"

#include <vector>

#include "core/program.h"
#include "core/store_schemas.h"

namespace vostrel::compose {
namespace {

constexpr int kReplyLimitMs = 2000;

}  // namespace

SendSession::SendSession(core::Program& program) : program_(program) {
  core::MainWindow& w = program.main_window;
  busy_.emplace(*w.window, std::vector<const gui::MenuItem*>{w.exit_item});
  client_.SetTicker([this] {
    busy_->LetEventsRun();
    return !ProgramClosing();
  });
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
  busy_->LetEventsRun();
}

bool SendSession::ProgramClosing() const { return !program_.main_window.window->IsOpen(); }

}  // namespace vostrel::compose
