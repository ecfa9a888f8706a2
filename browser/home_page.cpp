#include "browser/home_page.h"

#include <string>

#include "core/program.h"

namespace vostrel::browser {

// Where a browser of a fixed install path exists the command line names it;
// here the desktop's default browser is the one the user chose.
void OpenHomePage(core::Program& program) { OpenInWebBrowser(program, kHomePageAddress); }

void OpenInWebBrowser(core::Program& program, const std::string& address) {
  if (!program.desktop.StartWebBrowser(address))
    program.ShowMessage(std::string(kNoBrowserMessage) + address, gui::MessageButtons::Ok, gui::MessageIcon::Warning);
}

}  // namespace vostrel::browser
