#pragma once

namespace vostrel::core {
class Program;
}

namespace vostrel::manage {

// The delete command of the edit menu, the mail menu and tool button 4: the
// mails of the selected rows of the mail list, by their keys in column 0,
// then the selected folder listed again, also when no row was selected. It
// asks nothing and says nothing.
void DeleteSelectedMails(core::Program& program);

}  // namespace vostrel::manage
