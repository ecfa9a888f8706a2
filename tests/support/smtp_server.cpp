/*
 * Runs an SMTP recorder script under the system python3 as a child process in a private temporary
 * folder, and reads back what it recorded there. Start picks a loopback port and spawns the
 * interpreter with the script, folder, port, login, mechanisms and the optional Maildir and TLS
 * arguments. It then waits for the child to write a "ready" file and accept a connection, trying a
 * new port up to three times. Stop signals and reaps the child; the destructor also removes the
 * folder. Mails reads the numbered envelope and message files the child writes.
 */
#include "tests/support/smtp_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/local_port.h"

namespace vostrel::test {
namespace {

namespace fs = std::filesystem;

// Debian's interpreter: the one python3-aiosmtpd installs into.
constexpr char kPython[] = "/usr/bin/python3";
// The limit for one start attempt, spent waiting for the ready file and a connection.
constexpr auto kStartLimit = std::chrono::seconds(15);

// A file that cannot be opened reads as an empty string.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs the interpreter with `args` and the output sent to `log`; the child's id.
pid_t Spawn(const std::vector<std::string>& args, const std::string& log) {
  const pid_t pid = ::fork();
  // The parent gets the child's id, or -1 when fork fails; only the child goes on below.
  if (pid != 0) return pid;
  // Both outputs go to the log; O_APPEND lets the children of several attempts share one log
  // without overwriting it.
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    ::dup2(fd, 1);
    ::dup2(fd, 2);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kPython));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(kPython, argv.data());
  ::_exit(127);
}

// The child's exit status, waiting at most `limit`; -1 while it runs.
int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A child ended by a signal reports 128, so any value of 0 or more means the child has ended.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

}  // namespace

SmtpServer::SmtpServer(std::string mechanisms) : mechanisms_(std::move(mechanisms)) {
  std::string pattern = (fs::temp_directory_path() / "vostrel-smtp-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place; when it fails folder_ stays empty and Start returns
  // false.
  if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
}

SmtpServer::~SmtpServer() {
  Stop();
  std::error_code ignored;
  // VOSTREL_KEEP_SMTP keeps the folder with its log for a look afterwards.
  if (!folder_.empty() && std::getenv("VOSTREL_KEEP_SMTP") == nullptr) fs::remove_all(folder_, ignored);
}

void SmtpServer::SetLogin(std::string user, std::string password) {
  user_ = std::move(user);
  password_ = std::move(password);
}

bool SmtpServer::IsInstalled() {
  if (::access(kPython, X_OK) != 0) return false;
  // The import is the whole check: the status is 0 only if the module loads.
  const pid_t pid = Spawn({"-c", "import aiosmtpd.controller"}, "/dev/null");
  if (pid < 0) return false;
  const int status = WaitFor(pid, std::chrono::seconds(30));
  // A child still running after 30 seconds is killed and reaped.
  if (status < 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return status == 0;
}

bool SmtpServer::Start() {
  // A second Start while a child is recorded does nothing.
  if (pid_ > 0) return true;
  if (folder_.empty()) return false;
  // The port is free when chosen but may be taken before the server binds it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    port_ = FreeLoopbackPort();
    if (port_ == 0) return false;
    // The recorder takes these arguments by position; the Maildir and the TLS flags follow only
    // when set.
    std::vector<std::string> args = {SMTP_RECORDER_SCRIPT, folder_, std::to_string(port_), user_, password_,
                                     mechanisms_};
    if (!maildir_.empty()) args.push_back(maildir_);
    if (tls_ != Tls::kNone) {
      args.insert(args.end(), {"--tls", tls_ == Tls::kImplicit ? "implicit" : "starttls", "--certificate",
                               certificate_, "--key", key_});
    }
    pid_ = Spawn(args, (fs::path(folder_) / "server.log").string());
    if (pid_ < 0) return false;
    if (WaitUntilListening()) return true;
    // Stop kills a child that never became ready and clears pid_ before the next port is tried.
    Stop();
  }
  return false;
}

bool SmtpServer::WaitUntilListening() {
  const fs::path ready = fs::path(folder_) / "ready";
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    // With a zero limit this only checks whether the child has already exited, for instance when
    // it could not take its port; it is reaped then, hence pid_ = -1.
    if (WaitFor(pid_, std::chrono::milliseconds(0)) >= 0) {
      pid_ = -1;
      return false;
    }
    // Both the ready file and a successful connection to the port are needed.
    if (fs::exists(ready) && LoopbackAccepts(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void SmtpServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // SIGTERM first, with five seconds to exit, then SIGKILL.
  if (WaitFor(pid_, std::chrono::seconds(5)) < 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  // This keeps a later Start from taking the old child's ready file for the new one's.
  fs::remove(fs::path(folder_) / "ready", ignored);
  pid_ = -1;
}

std::vector<SmtpServer::Mail> SmtpServer::Mails() const {
  std::vector<Mail> mails;
  // Numbering starts at 1 and stops at the first missing envelope file.
  for (int n = 1;; ++n) {
    const fs::path base = fs::path(folder_) / std::to_string(n);
    std::ifstream envelope(base.string() + ".envelope");
    if (!envelope) break;
    Mail mail;
    for (std::string line; std::getline(envelope, line);) {
      // Each envelope line is "key value"; unknown keys are ignored and "to" may repeat, once per
      // recipient.
      const size_t blank = line.find(' ');
      const std::string key = line.substr(0, blank);
      const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
      if (key == "greeting") mail.greeting = value;
      if (key == "tls") mail.tls = value == "yes";
      if (key == "from") mail.sender = value;
      if (key == "to") mail.recipients.push_back(value);
      if (key == "auth") {
        // The auth value is the mechanism, then a space and the user when there is one.
        const size_t split = value.find(' ');
        mail.auth_mechanism = value.substr(0, split);
        mail.auth_user = split == std::string::npos ? "" : value.substr(split + 1);
      }
    }
    mail.message = ReadWhole(base.string() + ".eml");
    mails.push_back(std::move(mail));
  }
  return mails;
}

}  // namespace vostrel::test
