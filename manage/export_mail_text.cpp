#include "manage/export_mail_text.h"

#include <optional>

#include "browser/attachment_files.h"
#include "browser/date_text.h"
#include "browser/mail_list.h"
#include "core/program.h"
#include "core/store_schemas.h"
#include "manage/export_file_name.h"
#include "manage/export_text_header.h"
#include "platform/os/files.h"
#include "platform/text/encoding.h"

namespace vostrel::manage {
namespace {

std::string AccountAddress(core::StoreSet& stores) {
  stores.SelectStore(core::kAccountAlias);
  stores.GoToFirstRecord();
  return stores.ReadText(core::kAddress);
}

// The whole file as text. Read before the dialog runs, so nothing it lets run
// can move the record under the export. The text is the record's own: the
// text box may still hold another mail's.
std::string MailText(const core::StoreSet& stores, const std::string& account_address) {
  const MailTextHeaderValues values{stores.ReadText(core::kSenderName), stores.ReadText(core::kSenderAddress),
                                    account_address, stores.ReadText(core::kSubject),
                                    browser::DateText(stores.ReadDate(core::kDate))};
  return MailTextHeader(values) + stores.ReadText(core::kPlainText);
}

std::optional<std::string> AskFile(core::Program& program, SaveTextDialog& dialog) {
  const std::optional<std::string> chosen = program.desktop.SaveFileDialog("", dialog.file_name, kSaveTextFilter);
  if (!chosen || chosen->empty()) return std::nullopt;
  dialog.file_name = WithDefaultExtension(*chosen, kTextFileExtension);
  return dialog.file_name;
}

}  // namespace

void ExportMailAsText(core::Program& program, SaveTextDialog& dialog) {
  const std::string account_address = AccountAddress(program.stores);
  if (!browser::FindSelectedMail(program)) {
    program.main_window.status_bar->SetText(0, kNoMailToSaveText);
    return;
  }
  const std::string text = MailText(program.stores, account_address);
  const std::optional<std::string> path = AskFile(program, dialog);
  if (!path) return;
  // Otherwise the person would take the mail for saved.
  if (!os::WriteWholeFile(*path, text::Utf8ToGbk(text)))
    program.ShowMessage(browser::kWriteFailedMessage + *path, gui::MessageButtons::Ok, gui::MessageIcon::Warning);
}

}  // namespace vostrel::manage
