// The one place that knows every subsystem: it fills the program's command
// table that menus, pop-up menus and tool buttons run.
#include <memory>

#include "accounts/account_settings_window.h"
#include "app/program_start.h"
#include "browser/about_window.h"
#include "browser/home_page.h"
#include "compose/compose_commands.h"
#include "compose/send_mail.h"
#include "core/program.h"
#include "manage/delete_mails.h"
#include "manage/export_mail_text.h"
#include "manage/raw_message_command.h"
#include "manage/find_mail_window.h"
#include "receive/receive_window.h"

namespace vostrel::app {

void BindCommands(core::Program& program) {
  core::Commands& c = program.commands;
  c.open_about_window = [] { browser::ShowAboutWindow(); };
  c.receive_new_mail = [&program] { receive::ReceiveNewMail(program); };
  c.open_account_settings = [&program] { accounts::OpenAccountSettingsWindow(program); };
  c.open_home_page = [&program] { browser::OpenHomePage(program); };
  c.open_new_mail = [&program] { compose::OpenNewMail(program); };
  c.open_reply = [&program] { compose::OpenReply(program); };
  c.send_queued_mails = [&program] { compose::SendQueuedMails(program); };
  c.send_composed_mail = [&program](const core::ComposedMail& mail) { compose::SendComposedMail(program, mail); };
  // The export's save dialog offers the file chosen last, for the whole run.
  c.export_mail_as_text = [&program, dialog = std::make_shared<manage::SaveTextDialog>()] {
    manage::ExportMailAsText(program, *dialog);
  };
  c.show_raw_message = [&program] { manage::ShowRawMessage(program); };
  c.delete_selected_mails = [&program] { manage::DeleteSelectedMails(program); };
  c.open_find_mail_window = [&program] { manage::OpenFindMailWindow(program); };
}

}  // namespace vostrel::app
