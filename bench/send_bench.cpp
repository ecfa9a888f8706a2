// Sending the outbox to a local aiosmtpd, side by side with msmtp sending the
// same messages (one process each, as it is used) and with Python's smtplib
// sending them over one connection (the protocol floor); then one mail with a
// 25 MB attachment: time and peak memory. Prints one line per figure;
// send_vs_peers.sh runs it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_program.h"
#include "core/mail_record.h"
#include "core/store_schemas.h"
#include "platform/gui/event_loop.h"
#include "platform/mime/message_builder.h"
#include "platform/mime/message_stamp.h"
#include "tests/support/smtp_server.h"
#include "tools/store_files.h"

namespace vostrel::bench {
namespace {

namespace fs = std::filesystem;

// Both addresses go into the stored records, the account, the built message files and the two
// peers' envelopes, so every sender delivers the same mail between the same parties.
constexpr const char* kSender = "bench@example.cn";
constexpr const char* kRecipient = "to@example.cn";

// Defaults are 200 mails and 3 timed repetitions; msmtp is looked up on PATH by execvp unless
// --msmtp gives a path.
struct Options {
  int mails = 200;
  int repetitions = 3;
  std::string msmtp = "msmtp";
};

// Each flag sets one field; a non-numeric --mails or --repetitions makes std::stoi throw.
Options ParseOptions(int argc, char** argv) {
  Options options;
  ParseFlags(argc, argv,
             {{"--mails", "N", [&](const std::string& v) { options.mails = std::stoi(v); }},
              {"--repetitions", "N", [&](const std::string& v) { options.repetitions = std::stoi(v); }},
              {"--msmtp", "PATH", [&](const std::string& v) { options.msmtp = v; }}});
  return options;
}

// Mail i of the outbox: text of 10 to 30 KB (median 20 KB), every third
// with a 100 KB attachment.
struct QueuedMail {
  std::string subject;
  std::string text;
  std::string attachment;  // empty for none
};

// The result depends only on the index, so the queued outbox and the peers' message files hold the
// same content.
QueuedMail MailNumber(int i) {
  QueuedMail mail;
  mail.subject = "发送测试 " + std::to_string(i);
  // The size is 10 000 bytes plus a spread of 0 to 20 000. For example, i = 1 gives 17 919, and i
  // = 3 gives 23 757 % 20 001 = 3 756, so 13 756. The size_t cast keeps i * 7919 from overflowing
  // int for large i.
  const size_t text_bytes = 10'000 + (static_cast<size_t>(i) * 7919 % 20'001);
  // Whole lines are appended until the target is reached, so the text can run past it by up to one
  // line.
  for (size_t n = 0; mail.text.size() < text_bytes; ++n) mail.text += "第" + std::to_string(n) + "行 text line\r\n";
  // Indices 0, 3, 6 and so on carry a 100 000-byte attachment whose bytes depend on both their
  // position and the mail index.
  if (i % 3 == 0) {
    mail.attachment.resize(100'000);
    for (size_t n = 0; n < mail.attachment.size(); ++n) mail.attachment[n] = static_cast<char>((n * 131 + i) & 0xff);
  }
  return mail;
}

// A mail record and its attachment record share the key 本地bench-i, which links them; any failed
// open or add throws and ends the bench.
void QueueMails(const std::string& folder, const std::vector<QueuedMail>& mails) {
  core::StoreSet stores;
  if (!stores.OpenStore((fs::path(folder) / "data.edb").string(), core::kMailAlias) ||
      !stores.OpenStore((fs::path(folder) / "fujian.edb").string(), core::kAttachmentAlias))
    throw std::runtime_error("stores");
  for (size_t i = 0; i < mails.size(); ++i) {
    const std::string key = "本地bench-" + std::to_string(i);
    core::MailRecord record;
    record.id = key;
    record.subject = mails[i].subject;
    record.plain_text = mails[i].text;
    record.attachment_count = mails[i].attachment.empty() ? 0 : 1;
    record.status = core::kQueuedStatus;
    record.to_addresses = kRecipient;
    record.sender_address = kSender;
    if (!core::AddMailRecord(stores, record)) throw std::runtime_error("mail record");
    if (mails[i].attachment.empty()) continue;
    core::AttachmentRecord attachment{key, static_cast<int32_t>(mails[i].attachment.size()), "application/octet-stream",
                                      "data.bin", "base64", mails[i].attachment, false};
    if (!core::AddAttachmentRecord(stores, attachment)) throw std::runtime_error("attachment record");
  }
}

// The program with the outbox queued, pointed at the server.
std::unique_ptr<BenchProgram> ProgramWithOutbox(const test::SmtpServer& server, const std::vector<QueuedMail>& mails) {
  // The account and the outbox are written into the program's folder before Start, so the program
  // starts with them in place.
  auto program = std::make_unique<BenchProgram>();
  std::string error;
  const std::string folder = fs::path(program->Path("data.edb")).parent_path().string();
  if (!tools::WriteAccount(folder, {"127.0.0.1:1", server.address(), server.user(), server.password(), kSender}, error))
    throw std::runtime_error(error);
  QueueMails(folder, mails);
  program->Start();
  return program;
}

// The same messages as our builder writes them, one file each, for the peers.
std::vector<std::string> WriteMessageFiles(const fs::path& folder, const std::vector<QueuedMail>& mails) {
  std::vector<std::string> files;
  for (size_t i = 0; i < mails.size(); ++i) {
    std::vector<mime::OutgoingAttachment> attachments;
    if (!mails[i].attachment.empty()) attachments.push_back({"data.bin", mails[i].attachment});
    mime::OutgoingMail mail{mails[i].subject, mails[i].text, {{"", kRecipient}}, {}, kSender, "", attachments};
    std::string message;
    // The sink keeps every piece and returns true so the builder goes on.
    mime::BuildMessage(mail, mime::StampNow(kSender), [&message](std::string_view piece) {
      message += piece;
      return true;
    });
    files.push_back((folder / ("mail" + std::to_string(i) + ".eml")).string());
    std::ofstream(files.back(), std::ios::binary) << message;
  }
  return files;
}

// Runs argv as a child, with stdin from input when given and stdout discarded. It returns the
// child's exit code, or -1 when the child did not exit normally; 126 means input could not be
// opened and 127 means exec failed. Using _exit in the child skips the parent's exit handlers and
// buffered output.
int Run(const std::vector<std::string>& argv, const std::string& input = "") {
  const pid_t child = fork();
  if (child == 0) {
    if (!input.empty() && !std::freopen(input.c_str(), "rb", stdin)) _exit(126);
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One msmtp process per file, each reading its message on stdin with TLS off and the server's
// login; the first non-zero status throws.
void SendWithMsmtp(const Options& options, const test::SmtpServer& server, const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    const int status = Run({options.msmtp, "--host=127.0.0.1", "--port=" + std::to_string(server.port()), "--tls=off",
                            "--auth=login", "--user=" + server.user(), "--passwordeval=echo " + server.password(),
                            "--from=" + std::string(kSender), "--", kRecipient},
                           file);
    if (status != 0) throw std::runtime_error("msmtp failed: " + std::to_string(status));
  }
}

// Writes a script that logs in once, sends every file over that one connection, then quits; the
// port, user, password and files are passed as arguments.
void SendWithSmtplib(const test::SmtpServer& server, const std::vector<std::string>& files, const fs::path& folder) {
  const fs::path script = folder / "send_all.py";
  std::ofstream(script) << "import smtplib, sys\n"
                           "s = smtplib.SMTP('127.0.0.1', int(sys.argv[1]))\n"
                           "s.login(sys.argv[2], sys.argv[3])\n"
                           "for name in sys.argv[4:]:\n"
                           "    s.sendmail('" << kSender << "', ['" << kRecipient << "'], open(name, 'rb').read())\n"
                           "s.quit()\n";
  std::vector<std::string> argv = {"/usr/bin/python3", script.string(), std::to_string(server.port()), server.user(),
                                   server.password()};
  argv.insert(argv.end(), files.begin(), files.end());
  if (Run(argv) != 0) throw std::runtime_error("smtplib failed");
}

// Leaves the mail store selected and the record at that position current.
int64_t StatusOfMail(core::Program& program, int64_t position) {
  auto& stores = program.stores;
  stores.SelectStore(core::kMailAlias);
  stores.GoToRecord(position);
  return static_cast<int64_t>(stores.ReadNumber(core::kMailStatusField));
}

void SendOutbox(const Options& options) {
  test::SmtpServer server;
  if (!server.Start()) throw std::runtime_error("aiosmtpd did not start");
  std::vector<QueuedMail> mails;
  for (int i = 0; i < options.mails; ++i) mails.push_back(MailNumber(i));
  const fs::path scratch = MakeTempFolder("vostrel-send-bench");
  const std::vector<std::string> files = WriteMessageFiles(scratch, mails);
  std::vector<double> ours, msmtp, floor;
  // Each repetition starts a fresh program with the outbox queued anew, since a send leaves its
  // mails marked sent. The server and the message files are shared by all repetitions and all
  // three senders.
  for (int r = 0; r < options.repetitions; ++r) {
    auto program = ProgramWithOutbox(server, mails);
    // Only the send command is timed; building the program and queueing the mails happen outside
    // it.
    ours.push_back(SecondsOf([&] { core::RunCommand(program->program().commands.send_queued_mails); }));
    // Checks the record at position mails - 1 and reports the status bar text when it is not sent.
    if (StatusOfMail(program->program(), options.mails - 1) != core::kSentStatus)
      throw std::runtime_error("the outbox was not sent: " + program->program().main_window.status_bar->Text(0));
    msmtp.push_back(SecondsOf([&] { SendWithMsmtp(options, server, files); }));
    floor.push_back(SecondsOf([&] { SendWithSmtplib(server, files, scratch); }));
  }
  fs::remove_all(scratch);
  // A ratio above 1 means vostrel took longer than the peer.
  const double o = Median(ours), m = Median(msmtp), f = Median(floor);
  std::printf("send %d queued mails (median 20 KB, a third with 100 KB attached), median of %d:\n", options.mails,
              options.repetitions);
  std::printf("  vostrel SendQueuedMails      %7.3f s\n", o);
  std::printf("  msmtp, one process per mail  %7.3f s   vostrel/msmtp   = %.2f\n", m, o / m);
  std::printf("  smtplib, one connection      %7.3f s   vostrel/smtplib = %.2f\n", f, o / f);
}

// Reads a field such as VmRSS: from /proc/self/status. atol skips the spaces and stops at the
// unit, so "VmRSS:   123456 kB" gives 123456. Returns -1 when the field is absent.
long KilobytesOf(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  return -1;
}

// One queued mail with a 25 MB attachment: from the stores to the server.
void SendLargeAttachment() {
  test::SmtpServer server;
  if (!server.Start()) throw std::runtime_error("aiosmtpd did not start");
  QueuedMail mail = MailNumber(1);
  mail.attachment.assign(25'000'000, 'a');
  // Every 4096th byte gets its block number (n >> 12, truncated to char), so the attachment is not
  // one repeated byte; n = 8192 gets 2.
  for (size_t n = 0; n < mail.attachment.size(); n += 4096) mail.attachment[n] = static_cast<char>(n >> 12);
  auto program = ProgramWithOutbox(server, {mail});
  // Drops the bench's own copy of the mail before the baseline is read.
  mail = {};
  // Peak memory from here on: the kernel's high-water mark starts again.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = KilobytesOf("VmRSS:");
  const double seconds = SecondsOf([&] { core::RunCommand(program->program().commands.send_queued_mails); });
  const long peak = KilobytesOf("VmHWM:");
  if (StatusOfMail(program->program(), 0) != core::kSentStatus) throw std::runtime_error("the large mail was not sent");
  // The ratio is extra bytes per attachment byte: 51 200 KB above the baseline gives 51 200 * 1024
  // / 25 000 000 ≈ 2.10.
  std::printf("send one mail with a 25 MB attachment: %.3f s, peak memory %.1f MB above the %.1f MB before (%.2fx the attachment)\n",
              seconds, (peak - before) / 1024.0, before / 1024.0, (peak - before) * 1024.0 / 25'000'000);
}

}  // namespace
}  // namespace vostrel::bench

// QT_QPA_PLATFORM is set to offscreen only when the caller has not set it, and this happens before
// InitApplication. Any exception from either bench is printed and the program exits with 1.
int main(int argc, char** argv) {
  const auto options = vostrel::bench::ParseOptions(argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  vostrel::gui::InitApplication();
  try {
    vostrel::bench::SendOutbox(options);
    vostrel::bench::SendLargeAttachment();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "send_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
