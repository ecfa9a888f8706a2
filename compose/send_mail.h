#pragma once

#include "core/program_state.h"

namespace vostrel::core {
class Program;
}

namespace vostrel::compose {

// The compose window's send: the mail as its boxes hold it, with the files
// of the program state's pending attachments, from the account's address.
// Nothing is stored; the window keeps the mail and its files. The status bar
// follows the steps; the selected folder is listed again unless the
// connection failed.
void SendComposedMail(core::Program& program, const core::ComposedMail& mail);

// Sends every queued mail of the mail store with its stored files over one
// connection, moving each one the server accepted to the sent folder; a
// refused one stays queued. After a mail that cost the connection (a time-out,
// an unreadable reply) the next one goes over a fresh connection. The status
// bar follows each mail and ends with how many were sent and how many failed.
void SendQueuedMails(core::Program& program);

}  // namespace vostrel::compose
