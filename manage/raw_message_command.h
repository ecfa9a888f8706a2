#pragma once

namespace vostrel::core {
class Program;
}

namespace vostrel::manage {

// Opens the raw-message window for the mail of the mail list's current row,
// looked up by its key from the first record wherever an earlier handler left
// the store. Without a row or its record nothing happens.
void ShowRawMessage(core::Program& program);

}  // namespace vostrel::manage
