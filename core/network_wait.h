#pragma once

#include <optional>

#include "platform/gui/busy_wait.h"

namespace vostrel::core {

class Program;

// The program waiting on the network (receiving, sending): the main window
// paints but takes no input except closing the program, which stops the
// step under way. It holds from construction until End; a box that waits
// for the person comes between End and Begin.
class NetworkWait {
 public:
  explicit NetworkWait(Program& program);
  NetworkWait(const NetworkWait&) = delete;
  NetworkWait& operator=(const NetworkWait&) = delete;

  void Begin();
  void End();
  void LetEventsRun();
  bool ProgramClosing() const;
  // For a network client's ticker: lets events run; false once the program closes.
  bool Tick();

 private:
  Program& program_;
  std::optional<gui::BusyWait> busy_;
};

}  // namespace vostrel::core
