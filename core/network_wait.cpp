/*
 * Holds a gui::BusyWait on the main window, leaving only its exit item usable, from construction
 * or Begin until End; Tick pumps events and answers false once the window has closed.
 */
#include "core/network_wait.h"

#include <vector>

#include "core/program.h"

namespace vostrel::core {

NetworkWait::NetworkWait(Program& program) : program_(program) { Begin(); }

void NetworkWait::Begin() {
  MainWindow& w = program_.main_window;
  busy_.emplace(*w.window, std::vector<const gui::MenuItem*>{w.exit_item});
}

void NetworkWait::End() { busy_.reset(); }

void NetworkWait::LetEventsRun() {
  if (busy_) busy_->LetEventsRun();
}

bool NetworkWait::ProgramClosing() const { return !program_.main_window.window->IsOpen(); }

bool NetworkWait::Tick() {
  LetEventsRun();
  return !ProgramClosing();
}

}  // namespace vostrel::core
