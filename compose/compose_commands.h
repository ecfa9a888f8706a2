#pragma once

namespace vostrel::core {
class Program;
}

namespace vostrel::compose {

// Forgets the reply texts and opens the compose window empty.
void OpenNewMail(core::Program& program);

// Opens the compose window as a reply to the mail of the mail list's current
// row, looked up by its key from the first record; with no current row, or no
// mail under its key, nothing happens.
void OpenReply(core::Program& program);

}  // namespace vostrel::compose
