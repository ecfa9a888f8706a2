/*
 * Starts a private Xvfb display, then openbox and trayer on it as child processes, and wraps the X
 * command-line tools the tests use to inspect windows. The constructor runs StartDisplay, points
 * DISPLAY at the new server so both later children inherit it, and waits for each child by polling
 * through Run; the first failure stops the constructor and leaves its reason in error_. The
 * destructor stops the children before the server, removes the window manager log and restores the
 * earlier DISPLAY. Run prefixes every shell command with the session's DISPLAY, so every query
 * below goes to this display.
 */
#include "tests/acceptance/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace vostrel::test {
namespace {

// The programs MissingTools looks for on PATH.
constexpr const char* kTools[] = {"Xvfb", "openbox", "trayer", "xdotool", "xprop", "xwininfo", "xwd", "xclip"};
constexpr int kStartTimeoutMs = 30000;  // a loaded machine starts the display and the window manager slowly

std::string ReadLog(const std::string& path) {
  std::ifstream in(path);
  // A file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool OnPath(const std::string& name) {
  // `command -v` exits with 0 only when the name is found.
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

uint32_t BigEndian32(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  // Example: bytes 00 00 03 20 give 0x320, which is 800.
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// An X window dump (the xwd format): a big-endian header of 25 numbers, the
// window name, the colour map and then the rows. Only 24- and 32-bit true-colour
// pictures, which is what Xvfb at depth 24 gives.
Picture ParseWindowDump(const std::string& dump) {
  Picture picture;
  // 100 bytes is the header of 25 four-byte numbers; anything shorter gives a picture of width 0
  // with no pixels.
  if (dump.size() < 100) return picture;
  const auto field = [&](int index) { return BigEndian32(dump, static_cast<size_t>(index) * 4); };
  const uint32_t header_size = field(0), width = field(4), height = field(5), byte_order = field(7);
  const uint32_t bits_per_pixel = field(11), bytes_per_line = field(12), colours = field(19);
  // Each colour map entry takes 12 bytes. Example: header_size 104 and 256 colours put the rows at
  // 104 + 3072 = 3176.
  const size_t start = header_size + static_cast<size_t>(colours) * 12;
  // A dump too short for all its rows also gives the empty picture.
  if (bits_per_pixel != 32 || dump.size() < start + static_cast<size_t>(bytes_per_line) * height) return picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.pixels.reserve(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = start + static_cast<size_t>(y) * bytes_per_line + static_cast<size_t>(x) * 4;
      uint32_t pixel = 0;
      for (int i = 0; i < 4; ++i) {
        // Byte order 0 stores the low byte first, so the bytes are read in reverse to build the
        // value high byte first. Example: stored 33 22 11 00 gives 0x00112233.
        const auto byte = static_cast<unsigned char>(dump[at + (byte_order == 0 ? 3 - i : i)]);
        pixel = (pixel << 8) | byte;
      }
      // Keeps the low 24 bits and drops the top byte.
      picture.pixels.push_back(pixel & 0xFFFFFF);
    }
  }
  return picture;
}

// "  Width: 800" in xwininfo's report.
int InfoValue(const std::string& info, const std::string& label) {
  const size_t at = info.find(label);
  // atoi skips the spaces after the label. A label that is not found gives 0.
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + label.size());
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    // The condition is tried before the deadline check, so a timeout of 0 still tests it once.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    Pause(50);
  }
}

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& log_path, int keep_fd,
                         const std::vector<std::string>& environment) {
  std::vector<char*> args;
  // execvp wants char* pointers. The strings stay alive because the child runs execvp before argv
  // goes away.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_ = fork();
  // On a failed fork pid_ stays negative, so HasExited reports true and Stop does nothing.
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test killed midway leaves no display behind
    // If the log cannot be opened, the child keeps the parent's output streams.
    const int out = open(log_path.empty() ? "/dev/null" : log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    // Closes every inherited descriptor from 3 to 1023 except keep_fd, which Xvfb needs for
    // -displayfd.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != keep_fd) close(fd);
    // An entry without '=' removes that variable.
    for (const std::string& setting : environment) {
      const size_t equals = setting.find('=');
      if (equals == std::string::npos)
        unsetenv(setting.c_str());
      else
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    execvp(args[0], args.data());
    // Reached only when execvp fails; 127 is the shell's code for a command that is not found.
    _exit(127);
  }
  return true;
}

bool ChildProcess::HasExited() {
  if (pid_ <= 0) return true;
  int status = 0;
  // Reaps the child without blocking and discards its status.
  if (waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
  return pid_ <= 0;
}

void ChildProcess::Stop(int grace_ms) {
  if (HasExited()) return;
  kill(pid_, SIGTERM);
  // HasExited reaps the child during the grace time. If it is still alive at the end, SIGKILL and
  // a blocking wait follow.
  if (!WaitUntil([this] { return HasExited(); }, grace_ms)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

std::vector<std::string> XSession::MissingTools() {
  std::vector<std::string> missing;
  for (const char* tool : kTools)
    if (!OnPath(tool)) missing.push_back(tool);
  return missing;
}

XSession::XSession() {
  // Kept so the destructor can restore DISPLAY, or unset it when it was not set.
  if (const char* display = std::getenv("DISPLAY")) old_display_ = display;
  if (!StartDisplay()) return;
  // Set in this process so that openbox and trayer, started next, inherit it.
  setenv("DISPLAY", display_.c_str(), 1);
  // Its own words go to a log, so that a start that fails says why.
  window_manager_log_ = (std::filesystem::temp_directory_path() /
                         ("vostrel-openbox-" + std::to_string(getpid()) + "-" + display_.substr(1) + ".log"))
                            .string();
  if (!window_manager_.Start({"openbox", "--sm-disable"}, window_manager_log_) || !WaitForWindowManager()) {
    error_ = std::string("openbox did not start") + (window_manager_.HasExited() ? " (it exited)" : "") + ": " +
             ReadLog(window_manager_log_);
    return;
  }
  // Sized by its icons, so the one icon fills it.
  if (!tray_host_.Start({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                         "--heighttype", "pixel", "--height", "32", "--SetDockType", "false",
                         "--SetPartialStrut", "false", "--expand", "false"}) ||
      !WaitForTrayHost()) {
    // trayer logs nowhere, so this message carries no detail.
    error_ = "trayer did not start";
  }
}

XSession::~XSession() {
  // The clients stop before the server they are connected to.
  tray_host_.Stop();
  window_manager_.Stop();
  if (!window_manager_log_.empty()) std::remove(window_manager_log_.c_str());
  server_.Stop();
  if (old_display_.empty())
    unsetenv("DISPLAY");
  else
    setenv("DISPLAY", old_display_.c_str(), 1);
}

// Xvfb picks the first free display number itself and writes it to the pipe.
bool XSession::StartDisplay() {
  int ends[2];
  if (pipe(ends) != 0) {
    error_ = "no pipe";
    return false;
  }
  // The write end is passed as keep_fd so that it survives the child's descriptor sweep.
  const bool started = server_.Start({"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"},
                                     "", ends[1]);
  // With its own write end closed, the parent's read sees end-of-file if Xvfb exits without
  // writing.
  close(ends[1]);
  std::string number;
  pollfd reader{ends[0], POLLIN, 0};
  // Reads one byte at a time until a newline, end-of-file or an error, or until a poll finds no
  // data within the start timeout.
  while (started && poll(&reader, 1, kStartTimeoutMs) > 0) {
    char c;
    if (read(ends[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(ends[0]);
  if (number.empty()) {
    error_ = "Xvfb did not start";
    return false;
  }
  display_ = ":" + number;
  return true;
}

bool XSession::WaitForWindowManager() {
  // xprop prints "window id" once a window manager has set this root property.
  return WaitUntil([this] { return Run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; },
                   kStartTimeoutMs);
}

bool XSession::WaitForTrayHost() {
  // trayer's window has the class name "panel".
  return WaitUntil([this] { return !Run("xdotool search --classname '^panel$'").empty(); }, kStartTimeoutMs);
}

std::string XSession::Run(const std::string& command, int* status) const {
  // Standard error is discarded, so only standard output comes back.
  const std::string line = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
  FILE* pipe = popen(line.c_str(), "r");
  std::string out;
  if (pipe == nullptr) return out;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  const int result = pclose(pipe);
  // A command ended by a signal reports -1.
  if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return out;
}

std::vector<std::string> XSession::VisibleWindows(const std::string& window_class) const {
  // The anchored pattern matches the class exactly. xdotool prints the ids separated by
  // whitespace.
  std::istringstream ids(XDo("search --onlyvisible --class '^" + window_class + "$'"));
  std::vector<std::string> windows;
  for (std::string id; ids >> id;) windows.push_back(id);
  return windows;
}

// xwininfo rather than xdotool, which counts the frame of a framed window twice.
Rect XSession::Geometry(const std::string& window) const {
  const std::string info = Run("xwininfo -id " + window);
  return {InfoValue(info, "Absolute upper-left X:"), InfoValue(info, "Absolute upper-left Y:"),
          InfoValue(info, "Width:"), InfoValue(info, "Height:")};
}

std::vector<int> XSession::FrameExtents(const std::string& window) const {
  // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5"
  std::string text = Run("xprop -id " + window + " _NET_FRAME_EXTENTS");
  const size_t equals = text.find('=');
  std::vector<int> extents;
  if (equals == std::string::npos) return extents;
  std::istringstream numbers(text.substr(equals + 1));
  // Splits on commas and lets atoi skip spaces. Example: " 1, 1, 20, 5" gives {1, 1, 20, 5}.
  for (std::string number; std::getline(numbers, number, ',');) extents.push_back(std::atoi(number.c_str()));
  return extents;
}

bool XSession::IsPopup(const std::string& window) const {
  const std::string tree = Run("xwininfo -children -id " + window);
  const size_t parent = tree.find("Parent window id:");
  // The root must be named on the parent line itself. If it is not found, npos is not below the
  // newline's position, so the result is false.
  const bool on_root =
      parent != std::string::npos && tree.find("(the root window)", parent) < tree.find('\n', parent);
  // All three must hold: a child of the root, override-redirect, and no TOOLTIP type.
  return on_root && Run("xwininfo -id " + window).find("Override Redirect State: yes") != std::string::npos &&
         Run("xprop -id " + window + " _NET_WM_WINDOW_TYPE").find("TOOLTIP") == std::string::npos;
}

Rect XSession::TrayArea() const {
  std::istringstream ids(XDo("search --onlyvisible --classname '^panel$'"));
  std::string id;
  // Only the first id is used. With none, an all-zero Rect is returned.
  ids >> id;
  return id.empty() ? Rect{} : Geometry(id);
}

Picture XSession::Grab(const std::string& window) const {
  // A failed or unsupported dump gives an empty Picture.
  return ParseWindowDump(Run("xwd -silent -id " + window));
}

}  // namespace vostrel::test
