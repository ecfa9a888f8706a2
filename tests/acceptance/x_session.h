#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vostrel::test {

// A child process with its own environment additions; stopped when the object goes.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // argv[0] is looked up on PATH. Output goes to log_path (or nowhere when empty).
  // keep_fd: a descriptor the child inherits (-1: none).
  bool Start(const std::vector<std::string>& argv, const std::string& log_path = "", int keep_fd = -1,
             const std::vector<std::string>& environment = {});
  // True once the process has ended; its status then stays readable.
  bool HasExited();
  // SIGTERM, then SIGKILL after the grace time.
  void Stop(int grace_ms = 3000);

 private:
  pid_t pid_ = -1;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A screen picture as 0xRRGGBB pixels, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// A private X display (Xvfb on a free display number) with a window manager
// (openbox) and a notification-area host (trayer) at the bottom right, all
// stopped with the session. Every command the session runs talks to that display.
class XSession {
 public:
  // The programs the session and the tests run; an empty list means all are there.
  static std::vector<std::string> MissingTools();

  XSession();
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Empty when the display, the window manager and the tray host run.
  const std::string& Error() const { return error_; }
  const std::string& Display() const { return display_; }

  // Runs a shell command on the display; returns its standard output.
  std::string Run(const std::string& command, int* status = nullptr) const;
  // xdotool with these arguments.
  std::string XDo(const std::string& arguments) const { return Run("xdotool " + arguments); }

  // Visible windows of that WM_CLASS.
  std::vector<std::string> VisibleWindows(const std::string& window_class) const;
  // The window's inside on the screen.
  Rect Geometry(const std::string& window) const;
  // Left, right, top, bottom of the window manager's frame around the window.
  std::vector<int> FrameExtents(const std::string& window) const;
  // A window that pops up over the others by itself (a menu), not a tool tip
  // and not one embedded in another window (the notification-area icon).
  bool IsPopup(const std::string& window) const;
  // The notification area's panel on the screen.
  Rect TrayArea() const;
  Picture Grab(const std::string& window) const;

 private:
  bool StartDisplay();
  bool WaitForWindowManager();
  bool WaitForTrayHost();

  std::string error_;
  std::string display_;
  std::string old_display_;
  ChildProcess server_;
  ChildProcess window_manager_;
  std::string window_manager_log_;
  ChildProcess tray_host_;
};

// Polls the condition every 50 ms until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, int timeout_ms);
void Pause(int milliseconds);

}  // namespace vostrel::test
