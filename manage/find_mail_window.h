#pragma once

namespace vostrel::core {
class Program;
}

namespace vostrel::manage {

// The find window, modal; it returns when the window is closed.
void OpenFindMailWindow(core::Program& program);

}  // namespace vostrel::manage
