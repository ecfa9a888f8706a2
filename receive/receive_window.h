#pragma once

#include <cstdint>
#include <string>

namespace vostrel::core {
class Program;
}

namespace vostrel::receive {

// The receive tool button: fetches every new message of the account whose
// folder is selected in the tree, stores each one once with its attachments,
// and lists it, reporting in the main window.
void ReceiveNewMail(core::Program& program);

// The status text while message `number` of `count` arrives.
std::string ReceiveProgressText(int64_t number, int64_t count, int64_t total_kb);

}  // namespace vostrel::receive
