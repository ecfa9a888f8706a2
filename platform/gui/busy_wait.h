#pragma once

#include <memory>
#include <vector>

namespace vostrel::gui {

class MenuItem;
class Window;

// While one lives the program is waiting on the network: the window keeps
// painting and timers keep running, but the person's input to it is dropped,
// except what closes the program: the close box, and the menu items given
// (reached through the menu bar, a pop-up such as the tray's, or their keys).
class BusyWait {
 public:
  BusyWait(Window& window, std::vector<const MenuItem*> let_through);
  ~BusyWait();
  BusyWait(const BusyWait&) = delete;
  BusyWait& operator=(const BusyWait&) = delete;

  // Lets pending events run under the rule above, without waiting for new ones.
  void LetEventsRun();

 private:
  class InputFilter;
  std::unique_ptr<InputFilter> filter_;
};

}  // namespace vostrel::gui
