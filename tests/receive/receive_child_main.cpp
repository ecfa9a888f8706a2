// Runs one receive in the program folder given, as the program would when
// its user presses receive, then exits. The crash tests kill it midway.
// With --delete-at-yield it also deletes the first listed mail as soon as
// the run lets a click through, and prints "deleted <id>" once that is done.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "app/program_start.h"
#include "core/program.h"
#include "core/store_schemas.h"
#include "platform/gui/event_loop.h"
#include "platform/gui/scripted_desktop.h"
#include "platform/gui/test_driver.h"
#include "receive/receive_window.h"

namespace {

using vostrel::core::Program;
namespace driver = vostrel::gui::test_driver;
using Clock = std::chrono::steady_clock;

// The status of the mail under `id`, read from the program's own store.
double StatusOf(Program& program, const std::string& id) {
  auto& stores = program.stores;
  stores.SelectStore(vostrel::core::kMailAlias);
  stores.GoToFirstRecord();
  return stores.FindText(vostrel::core::kMailId, id) ? stores.ReadNumber(vostrel::core::kMailStatusField) : -1;
}

// Clicks the first row and the delete tool button, again and again: a
// click while the run waits on the network is dropped; the first one let
// through moves the mail to the deleted folder. The clicks begin a little
// after the first rows were listed, when the next batch is under way.
void DeleteFirstMailWhenLetThrough(Program& program) {
  auto attempt = std::make_shared<std::function<void()>>();
  *attempt = [&program, self = std::weak_ptr(attempt), listed = std::optional<Clock::time_point>()]() mutable {
    auto& w = program.main_window;
    if (!listed && w.mail_list->RowCount() > 0) listed = Clock::now();
    if (listed && Clock::now() - *listed > std::chrono::milliseconds(30)) {
      const std::string id = w.mail_list->CellText(0, 0);
      driver::ClickRow(*w.mail_list, 0);
      driver::ClickToolButton(*w.tool_bar, 4);
      if (vostrel::core::SameStatus(StatusOf(program, id), vostrel::core::kDeletedFolderStatus)) {
        std::printf("deleted %s\n", id.c_str());
        std::fflush(stdout);
        return;
      }
    }
    if (auto again = self.lock()) vostrel::gui::PostTask([again] { (*again)(); });
  };
  vostrel::gui::PostTask([attempt] { (*attempt)(); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return 2;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  vostrel::gui::InitApplication();
  vostrel::gui::ScriptedDesktop desktop;
  Program program(argv[1], desktop);
  vostrel::app::LoadMainWindow(program);
  if (argc == 3 && std::strcmp(argv[2], "--delete-at-yield") == 0) DeleteFirstMailWhenLetThrough(program);
  vostrel::receive::ReceiveNewMail(program);
  return program.main_window.status_bar->Text(0) == "接受完成" ? 0 : 1;
}
