#include <string>

#include "app/program_start.h"
#include "platform/gui/event_loop.h"
#include "platform/gui/qt_desktop.h"
#include "platform/os/environment.h"
#include "platform/os/paths.h"

namespace {

// The installed launcher names the per-user folder, since the installed
// executable's own folder is not writable; a build keeps its own folder.
std::string ProgramFolderToUse() {
  const auto from_launcher = vostrel::os::EnvironmentVariable("VOSTREL_FOLDER");
  return from_launcher && !from_launcher->empty() ? *from_launcher : vostrel::os::ProgramFolder();
}

}  // namespace

int main() {
  vostrel::gui::InitApplication();
  // The interface is Chinese, standard message-box buttons included.
  vostrel::gui::UseToolkitTranslations("zh_CN");
  vostrel::gui::QtDesktop desktop;
  return vostrel::app::ProgramStart(ProgramFolderToUse(), desktop);
}
