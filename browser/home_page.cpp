#include "browser/home_page.h"

#include <string>

#include "core/program.h"

namespace vostrel::browser {

// Where a browser of a fixed install path exists the command line names it;
// here the desktop's default browser is the one the user chose.
void OpenHomePage(core::Program& program) {
  if (!program.desktop.StartWebBrowser(kHomePageAddress))
    program.ShowMessage(std::string(kNoBrowserMessage) + kHomePageAddress, gui::MessageButtons::Ok,
                        gui::MessageIcon::Warning);
}

}  // namespace vostrel::browser
