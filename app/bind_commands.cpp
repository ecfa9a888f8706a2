// The one place that knows every subsystem: it fills the program's command
// table that menus, pop-up menus and tool buttons run.
#include "accounts/account_settings_window.h"
#include "app/program_start.h"
#include "browser/about_window.h"
#include "browser/home_page.h"
#include "compose/compose_commands.h"
#include "core/program.h"
#include "manage/find_mail_window.h"
#include "receive/receive_run.h"

namespace vostrel::app {

void BindCommands(core::Program& program) {
  core::Commands& c = program.commands;
  c.open_about_window = [] { browser::ShowAboutWindow(); };
  c.receive_new_mail = [&program] { receive::ReceiveNewMail(program); };
  c.open_account_settings = [&program] { accounts::OpenAccountSettingsWindow(program); };
  c.open_home_page = [&program] { browser::OpenHomePage(program); };
  c.open_new_mail = [&program] { compose::OpenNewMail(program); };
  c.open_reply = [&program] { compose::OpenReply(program); };
  c.open_find_mail_window = [&program] { manage::OpenFindMailWindow(program); };
}

}  // namespace vostrel::app
