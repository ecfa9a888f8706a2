#pragma once

namespace vostrel::core {
class Program;
}

namespace vostrel::compose {

// Shows the compose window "写邮件" modally and returns once it has closed.
// It opens as a reply when the program state's reply address is not empty,
// else empty. Closing it discards what was typed and the files attached.
void ShowComposeWindow(core::Program& program);

}  // namespace vostrel::compose
