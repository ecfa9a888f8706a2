// Receives one large message (a short text and one base64 attachment) from a
// scripted server in another process, and prints the program's peak memory
// over the run against the message's size:
//   receive_memory_probe <megabytes> [<most ratio allowed>]
//   -> "message <bytes> before <bytes> peak <bytes> ratio <peak growth / message>"
// Exits 1 when the message was not stored whole or the ratio is not below
// the one allowed.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/store_schemas.h"
#include "platform/gui/event_loop.h"
#include "platform/gui/test_driver.h"
#include "tests/support/program_harness.h"
#include "tests/support/scripted_server.h"

namespace vostrel::test {
namespace {

// A /proc/self/status field in bytes ("VmRSS", "VmHWM").
int64_t StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atoll(line.c_str() + field.size() + 1) * 1024;
  }
  return -1;
}

std::string Base64Lines(size_t raw_bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(raw_bytes / 3 * 4 + raw_bytes / 57 * 2 + 8);
  for (size_t i = 0; i < raw_bytes / 3; ++i) {
    for (int k = 0; k < 4; ++k) out += kAlphabet[(i * 7 + static_cast<size_t>(k) * 13) % 64];
    if (i % 19 == 18) out += "\r\n";
  }
  return out + "\r\n";
}

std::string LargeMail(size_t bytes) {
  return "From: \"Big\" <big@example.cn>\r\nTo: xm@example.cn\r\nSubject: large\r\n"
         "Date: Tue, 3 Mar 2020 12:00:00 +0800\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
         "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nsee the file\r\n"
         "--b\r\nContent-Type: application/octet-stream; name=\"big.bin\"\r\n"
         "Content-Disposition: attachment; filename=\"big.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         Base64Lines(bytes / 4 * 3) + "--b--\r\n";
}

// Serves the message from a child process, so that its bytes are not counted
// here; answers the port, and stops when `hold` closes.
int ServeInChild(size_t bytes, int& hold_fd, size_t& wire_size) {
  int port_pipe[2], hold_pipe[2];
  if (pipe(port_pipe) != 0 || pipe(hold_pipe) != 0) return -1;
  if (fork() == 0) {
    close(port_pipe[0]);
    close(hold_pipe[1]);
    const std::string mail = LargeMail(bytes);
    const std::string size = std::to_string(mail.size());
    ScriptedServer server({LoggedIn({{"STAT", "+OK 1 " + size + "\r\n"},
                                     {"LIST", "+OK\r\n1 " + size + "\r\n.\r\n"},
                                     {"UIDL", "+OK\r\n1 large\r\n.\r\n"},
                                     {"RETR 1", "+OK\r\n" + mail + ".\r\n"},
                                     {"QUIT", "+OK\r\n"}})});
    const std::string answer = std::to_string(server.port()) + " " + size;
    if (write(port_pipe[1], answer.data(), answer.size()) < 0) _exit(1);
    close(port_pipe[1]);
    char c;
    while (read(hold_pipe[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(port_pipe[1]);
  close(hold_pipe[0]);
  hold_fd = hold_pipe[1];
  char buffer[64] = {};
  if (read(port_pipe[0], buffer, sizeof(buffer) - 1) <= 0) return -1;
  close(port_pipe[0]);
  int port = 0;
  unsigned long long size = 0;
  std::sscanf(buffer, "%d %llu", &port, &size);
  wire_size = size;
  return port;
}

int Probe(size_t megabytes, double most_ratio) {
  int hold_fd = -1;
  size_t wire_size = 0;
  const int port = ServeInChild(megabytes << 20, hold_fd, wire_size);
  if (port <= 0) return 2;
  gui::InitApplication();
  int result = 1;
  {
    ProgramHarness harness;
    harness.WriteAccount("127.0.0.1:" + std::to_string(port), "user", "secret");
    harness.Start();
    gui::test_driver::RunEventsFor(50);
    const int64_t before = StatusBytes("VmRSS");
    gui::test_driver::ClickToolButton(*harness.window().tool_bar, 0);
    const int64_t peak = StatusBytes("VmHWM");
    auto& stores = harness.program().stores;
    stores.SelectStore(core::kMailAlias);
    stores.GoToFirstRecord();
    const bool stored = stores.RecordCount() == 1 && stores.ReadText(core::kRawSource).size() == wire_size;
    const double ratio = static_cast<double>(peak - before) / static_cast<double>(wire_size);
    std::printf("message %zu before %lld peak %lld ratio %.2f%s\n", wire_size, static_cast<long long>(before),
                static_cast<long long>(peak), ratio, stored ? "" : " NOT STORED");
    result = stored && (most_ratio <= 0 || ratio < most_ratio) ? 0 : 1;
  }
  close(hold_fd);
  wait(nullptr);
  return result;
}

}  // namespace
}  // namespace vostrel::test

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return 2;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return vostrel::test::Probe(static_cast<size_t>(std::atoll(argv[1])), argc == 3 ? std::atof(argv[2]) : 0);
}
