/*
 * Runs a private Dovecot POP3 server for tests inside a temporary folder made by the constructor.
 * AddMessage delivers files into its Maildir at any time. Start picks free loopback ports, has
 * WriteConfiguration write the users file and dovecot.conf, forks Dovecot in the foreground and
 * polls until every listener accepts, retrying with new ports when the process dies or never
 * listens. Under root, GiveMailToOwner hands the Maildir tree to the mail account that
 * WriteConfiguration sets in mail_uid_ and mail_gid_. Until that runs, those ids are still 0. Stop
 * sends SIGTERM, then SIGKILL after 5 seconds, and the destructor stops the server before deleting
 * the folder.
 */
#include "tests/platform/pop3/dovecot_server.h"

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/local_port.h"

namespace vostrel::test {
namespace {

namespace fs = std::filesystem;

// IsInstalled and Start both depend on this fixed path.
constexpr char kDovecot[] = "/usr/sbin/dovecot";
// Bounds each WaitUntilListening call, so a Start with three failed attempts can take about 45
// seconds.
constexpr auto kStartLimit = std::chrono::seconds(15);

// Truncates any earlier file, and returns the stream state after the write, so both a failed open
// and a failed write give false.
bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Falls back to the numeric uid when the account has no passwd entry.
std::string UserName(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry ? entry->pw_name : std::to_string(uid);
}

// Dovecot will not run its login and internal processes as root; then they
// take its own unprivileged accounts (or nobody on a bare machine).
std::string ServiceUser(const char* wanted) {
  // When not running as root, every service process runs as the current user, whatever account is
  // asked for.
  if (::getuid() != 0) return UserName(::getuid());
  return getpwnam(wanted) != nullptr ? wanted : "nobody";
}

}  // namespace

// mkdtemp fills in the XXXXXX in place; on failure folder_ stays empty, and then Start and
// AddMessage return false while the destructor removes nothing.
DovecotServer::DovecotServer() {
  std::string pattern = (fs::temp_directory_path() / "vostrel-dovecot-XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
}

DovecotServer::~DovecotServer() {
  // Stopping first ensures the server process is gone before its folder is deleted.
  Stop();
  std::error_code ignored;
  // VOSTREL_KEEP_DOVECOT keeps the folder with its log for a look afterwards.
  if (!folder_.empty() && std::getenv("VOSTREL_KEEP_DOVECOT") == nullptr) fs::remove_all(folder_, ignored);
}

bool DovecotServer::IsInstalled() { return ::access(kDovecot, X_OK) == 0; }

bool DovecotServer::WriteConfiguration() {
  // Start calls this once per attempt after choosing the ports, because the configuration embeds
  // them.
  const fs::path root = folder_;
  std::error_code error;
  // The unprivileged service processes must reach the folder and the users.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec, error);
  for (const char* sub : {"run", "state", "Maildir/new", "Maildir/cur", "Maildir/tmp"}) {
    // An already existing directory is not an error, so rewriting the configuration on a retry
    // keeps the Maildir and its messages.
    fs::create_directories(root / sub, error);
    if (error) return false;
  }
  // Dovecot refuses uid 0 for mail access, so under root the mail belongs to
  // its internal account.
  const passwd* owner = getpwnam(ServiceUser("dovecot").c_str());
  // If the account lookup fails, the mail belongs to the current user and group.
  mail_uid_ = owner ? owner->pw_uid : ::getuid();
  mail_gid_ = owner ? owner->pw_gid : ::getgid();
  const uid_t uid = mail_uid_;
  const gid_t gid = mail_gid_;
  // One passwd-file line whose home is the test folder, for example
  // "tester:{PLAIN}secret-pass:1000:1000::<folder>::" for uid and gid 1000.
  const std::string users = user_ + ":{PLAIN}" + password_ + ":" + std::to_string(uid) + ":" +
                            std::to_string(gid) + "::" + root.string() + "::\n";
  // Setting the first and last valid uid to the same value admits only the test user's ids. The
  // stats-writer socket gets mode 0666 so that service processes running under other accounts can
  // open it.
  const std::string conf =
      "base_dir = " + (root / "run").string() + "\n" +
      "state_dir = " + (root / "state").string() + "\n" +
      "log_path = " + (root / "dovecot.log").string() + "\n" +
      "protocols = pop3\n"
      "listen = 127.0.0.1\n"
      + TlsSettings() +
      "disable_plaintext_auth = no\n"
      "auth_mechanisms = plain\n"
      "default_internal_user = " + ServiceUser("dovecot") + "\n" +
      "default_login_user = " + ServiceUser("dovenull") + "\n" +
      "first_valid_uid = " + std::to_string(uid) + "\n" +
      "last_valid_uid = " + std::to_string(uid) + "\n" +
      "first_valid_gid = " + std::to_string(gid) + "\n" +
      "mail_location = maildir:" + (root / "Maildir").string() + "\n" +
      "pop3_uidl_format = %08Xu%08Xv\n"
      "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " + (root / "users").string() + "\n}\n" +
      "userdb {\n  driver = passwd-file\n  args = username_format=%u " + (root / "users").string() + "\n}\n" +
      "service pop3-login {\n  inet_listener pop3 {\n    address = 127.0.0.1\n    port = " +
      std::to_string(port_) + "\n  }\n" + TlsListener() + "}\n" +
      "service stats {\n  unix_listener stats-writer {\n    mode = 0666\n  }\n}\n";
  // The short-circuit chain hands the mail over only after both files were written.
  return WriteFile(root / "users", users) && WriteFile(root / "dovecot.conf", conf) && GiveMailToOwner();
}

std::string DovecotServer::TlsSettings() const {
  // An empty certificate_ means UseTls was never called.
  if (certificate_.empty()) return "ssl = no\n";
  return "ssl = yes\nssl_cert = <" + certificate_ + "\nssl_key = <" + key_ + "\n";
}

std::string DovecotServer::TlsListener() const {
  // Without TLS there is no second listener, and tls_port_ stays 0.
  if (certificate_.empty()) return "";
  return "  inet_listener pop3s {\n    address = 127.0.0.1\n    port = " + std::to_string(tls_port_) +
         "\n    ssl = yes\n  }\n";
}

bool DovecotServer::GiveMailToOwner() const {
  // Not running as root, the files already belong to the user Dovecot runs as.
  if (::getuid() != 0) return true;
  const fs::path maildir = fs::path(folder_) / "Maildir";
  bool ok = ::chown(maildir.c_str(), mail_uid_, mail_gid_) == 0;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(maildir, error)) {
    // The chown call comes before && so that it runs on every entry even after an earlier failure;
    // ok only records that one failed.
    ok = ::chown(entry.path().c_str(), mail_uid_, mail_gid_) == 0 && ok;
  }
  // An error while walking the tree also counts as failure.
  return ok && !error;
}

bool DovecotServer::Start() {
  // A running server is left as it is, with its ports unchanged.
  if (pid_ > 0) return true;
  if (folder_.empty() || !IsInstalled()) return false;
  // The port is free when chosen but may be taken before Dovecot binds it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    port_ = FreeLoopbackPort();
    // tls_port_ 0 tells WaitUntilListening there is no second listener to wait for.
    tls_port_ = certificate_.empty() ? 0 : FreeLoopbackPort();
    // Two equal ports, or a port that could not be found, end Start at once without using another
    // attempt.
    if (port_ == 0 || (!certificate_.empty() && (tls_port_ == 0 || tls_port_ == port_)) || !WriteConfiguration()) {
      return false;
    }
    const std::string conf = (fs::path(folder_) / "dovecot.conf").string();
    pid_ = ::fork();
    // In the child, -F keeps Dovecot in the foreground so pid_ names the server itself, which
    // waitpid and kill then reach. If execl fails, the child exits with 127, and
    // WaitUntilListening sees that exit.
    if (pid_ == 0) {
      ::execl(kDovecot, kDovecot, "-F", "-c", conf.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Fork failed: no child exists, and pid_ stays negative.
    if (pid_ < 0) return false;
    if (WaitUntilListening()) return true;
    // Stops the server that never listened before the next attempt chooses fresh ports.
    Stop();
  }
  return false;
}

bool DovecotServer::WaitUntilListening() {
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // The server exited, for example because its port was taken or its configuration was refused.
    // It is reaped here and pid_ cleared, so the Stop that follows in Start does nothing.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    // With TLS, both listeners must accept before the server counts as started.
    if (LoopbackAccepts(port_) && (tls_port_ == 0 || LoopbackAccepts(tls_port_))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The deadline passed while the process was still running; Start stops it.
  return false;
}

void DovecotServer::Stop() {
  // Covers both never started (-1) and a failed fork (negative).
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  // Polls every 20 ms; the loop also ends when waitpid reports the exit or returns -1.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Cleared on every path, so a second Stop does nothing.
  pid_ = -1;
}

bool DovecotServer::AddMessage(const std::string& raw) {
  if (folder_.empty()) return false;
  const fs::path maildir = fs::path(folder_) / "Maildir";
  fs::create_directories(maildir / "new");
  fs::create_directories(maildir / "tmp");
  // Maildir delivery: write under tmp, then rename into new. The leading
  // sequence number keeps the messages in the order they were added.
  const std::string name = std::to_string(1700000000 + added_) + ".M" + std::to_string(added_) + "P" +
                           std::to_string(::getpid()) + ".vostrel";
  ++added_;
  // Writing under tmp and renaming into new makes each file appear in new whole, never half
  // written.
  if (!WriteFile(maildir / "tmp" / name, raw)) return false;
  std::error_code error;
  fs::rename(maildir / "tmp" / name, maildir / "new" / name, error);
  // Under root the new file is handed to the mail owner at once, because the server may already be
  // running.
  return !error && GiveMailToOwner();
}

void DovecotServer::ClearMailbox() {
  std::error_code error;
  // added_ is not reset, so names of messages added later keep increasing.
  fs::remove_all(fs::path(folder_) / "Maildir", error);
  for (const char* sub : {"new", "cur", "tmp"}) fs::create_directories(fs::path(folder_) / "Maildir" / sub, error);
  GiveMailToOwner();
}

}  // namespace vostrel::test
