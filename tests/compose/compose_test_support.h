#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/mail_record.h"
#include "platform/gui/window.h"
#include "tests/support/program_harness.h"

namespace vostrel::test {

// The texts of the compose window's boxes; the body as the box holds it.
struct ComposeBoxes {
  std::string to, cc, bcc, subject, body;
  friend bool operator==(const ComposeBoxes&, const ComposeBoxes&) = default;
};

ComposeBoxes ReadComposeBoxes(gui::Window& window);
gui::EditBox& ComposeBox(gui::Window& window, const char* name);
void PressComposeButton(gui::Window& window, const char* name);

// Runs `act` inside the compose window that tool button `button` opens;
// false when no window opened.
bool InComposeWindow(ProgramHarness& harness, int button, const std::function<void(gui::Window&)>& act);

// Every record of the mail and attachment stores, read apart from the program.
std::vector<core::MailRecord> StoredMails(const ProgramHarness& harness);
std::vector<core::AttachmentRecord> StoredAttachments(const ProgramHarness& harness);

}  // namespace vostrel::test
