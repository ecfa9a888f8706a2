#pragma once

#include "core/program_state.h"

namespace vostrel::core {
class Program;
}

namespace vostrel::compose {

// Stores the mail as one waiting to be sent, with the files of the program
// state's pending attachments, under a key of its own and dated now. The mail
// and its files are stored together or not at all; the status bar says which,
// then names each file stored, and the selected folder is listed again.
void SaveComposedMail(core::Program& program, const core::ComposedMail& mail);

}  // namespace vostrel::compose
