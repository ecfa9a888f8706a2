// A receive run that sends requests ahead stores exactly what a run of one
// request at a time stores, and says the same, whatever the server does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/store_schemas.h"
#include "platform/store/record_file.h"
#include "tests/receive/mail_fixtures.h"
#include "tests/support/command_output.h"
#include "tests/support/mailbox_server.h"
#include "tests/support/temp_folder.h"

namespace vostrel::test {
namespace {

using Capabilities = MailboxServer::Capabilities;
using Message = MailboxServer::Message;

CommandOutput Tool(const std::string& arguments) { return RunCommandLine(std::string(STORE_TOOL) + " " + arguments); }

// Lines a server must send dot-stuffed, one of them a lone dot.
std::string MailWithDotLines() {
  return PlainMail("dots", ".\r\n..\r\n.hidden line\r\n. \r\nend.\r\n.");
}

struct Case {
  std::string name;
  std::vector<Message> mailbox;
  // The faults; its capabilities are the pipelined side's.
  MailboxServer::Options server;
  int first_fetched;   // messages the first run stores
  int second_fetched;  // and the run after it
};

std::vector<Message> Numbered(const std::vector<std::string>& raws) {
  std::vector<Message> mailbox;
  for (const std::string& raw : raws) mailbox.push_back({"uid-" + std::to_string(mailbox.size() + 1), raw});
  return mailbox;
}

std::vector<Message> Generated(int count, int with_attachments_every, size_t body_bytes) {
  std::vector<std::string> raws;
  for (int i = 0; i < count; ++i) raws.push_back(GeneratedMail(i, i % with_attachments_every == 0, body_bytes));
  return Numbered(raws);
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"plain mails", Generated(12, 1000, 300), {}, 12, 0});
  cases.push_back({"attachments and dot lines, a refusal in the middle",
                   Numbered({MailWithTwoAttachments(), MailWithDotLines(), HtmlMailWithInlineImage(),
                             GeneratedMail(3, true, 5000), PlainMail("last", "最后")}),
                   {.refuse_once = {3}},
                   4,
                   1});
  // Larger than all the client asks ahead in bytes, so it is asked when due.
  std::vector<Message> large = Generated(7, 3, 2000);
  large[2].raw = GeneratedMail(2, false, size_t{5} << 20);
  cases.push_back({"a large mail, the server closing after it", large, {.close_during = 5}, 6, 1});
  cases.push_back({"forty mails, a refusal and a close with requests in flight",
                   Generated(40, 5, 2000),
                   {.refuse_once = {9}, .close_during = 21},
                   38,
                   2});
  cases.push_back({"a mail refused every time", Generated(6, 2, 1000), {.refuse_always = {2}}, 5, 0});
  std::vector<Message> duplicate = Generated(5, 2, 1000);
  duplicate[3].id = duplicate[1].id;
  cases.push_back({"two mails under one identifier", duplicate, {}, 4, 0});
  cases.push_back({"a server without CAPA",
                   Generated(6, 3, 1000),
                   {.capabilities = Capabilities::kNoCapa, .refuse_once = {4}},
                   5,
                   1});
  return cases;
}

// A program folder with its account on its own server; the server's
// first-time faults hit this folder's first run only.
class Folder {
 public:
  Folder(const Case& c, Capabilities capabilities) : server_(c.mailbox, WithCapabilities(c.server, capabilities)) {
    EXPECT_EQ(Tool("create " + dir_.path().string()).status, 0);
    EXPECT_EQ(Tool("account " + dir_.path().string() + " --pop3 " + server_.address() +
                   " --smtp b --user user --password secret --address u@x")
                  .status,
              0);
  }

  CommandOutput Receive() { return Tool("receive " + dir_.path().string()); }
  // Every field of every record, one line a record.
  std::string Dump(const std::string& file) { return Tool("dump " + dir_.File(file) + " --json").out; }
  // The raw sources stored, sorted.
  std::vector<std::string> RawSources() {
    const auto mail = store::RecordFile::Open(dir_.File("data.edb"), store::Access::kReadOnly);
    if (!mail) return {};
    const int field = mail->FieldIndex(core::kRawSource);
    std::vector<std::string> raws;
    for (int64_t i = 0; i < mail->Count(); ++i) raws.push_back(std::get<std::string>(mail->Read(i, field)));
    std::sort(raws.begin(), raws.end());
    return raws;
  }
  const MailboxServer& server() const { return server_; }

 private:
  static MailboxServer::Options WithCapabilities(MailboxServer::Options options, Capabilities capabilities) {
    options.capabilities = capabilities;
    return options;
  }

  TempFolder dir_;
  MailboxServer server_;
};

// Each message whose identifier came first and that the server gives out.
std::vector<std::string> Deliverable(const Case& c) {
  std::vector<std::string> raws, ids;
  for (size_t i = 0; i < c.mailbox.size(); ++i) {
    const Message& m = c.mailbox[i];
    if (std::find(ids.begin(), ids.end(), m.id) != ids.end() || c.server.refuse_always.count(int64_t(i) + 1)) continue;
    ids.push_back(m.id);
    raws.push_back(m.raw);
  }
  std::sort(raws.begin(), raws.end());
  return raws;
}

// The first record that differs between two dumps, shortened, or "" when
// they are equal: a whole dump holds megabytes, too much for a failure text.
std::string FirstDifference(const std::string& left, const std::string& right) {
  constexpr size_t kShown = 300;
  size_t at = 0, record = 1;
  while (true) {
    const size_t left_end = left.find('\n', at), right_end = right.find('\n', at);
    const std::string a = left.substr(at, left_end == std::string::npos ? left_end : left_end - at);
    const std::string b = right.substr(at, right_end == std::string::npos ? right_end : right_end - at);
    if (a != b) {
      const size_t from = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
      const size_t start = from > kShown / 2 ? from - kShown / 2 : 0;
      return "record " + std::to_string(record) + " from byte " + std::to_string(from) + ":\n  " +
             a.substr(start, kShown) + "\n  " + b.substr(start, kShown);
    }
    if (left_end == std::string::npos) return {};
    at = left_end + 1;
    ++record;
  }
}

std::string Fetched(int count) { return "fetched " + std::to_string(count) + "\n"; }

TEST(PipelinedReceive, StoresTheSameRecordsAsOneRequestAtATime) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Folder pipelined(c, c.server.capabilities);
    Folder one_at_a_time(c, Capabilities::kNoPipelining);
    for (const int expected : {c.first_fetched, c.second_fetched}) {
      const CommandOutput ahead = pipelined.Receive();
      const CommandOutput alone = one_at_a_time.Receive();
      EXPECT_EQ(ahead.status, alone.status);
      EXPECT_EQ(ahead.out, alone.out);
      EXPECT_EQ(ahead.out.substr(0, Fetched(expected).size()), Fetched(expected)) << ahead.out;
    }
    for (const char* file : {"data.edb", "fujian.edb", "xuhao.edb"})
      EXPECT_EQ(FirstDifference(pipelined.Dump(file), one_at_a_time.Dump(file)), "") << file;
    EXPECT_TRUE(pipelined.RawSources() == Deliverable(c)) << "the mails stored are not the mailbox's";

    const bool offered = c.server.capabilities == Capabilities::kPipelining;
    EXPECT_EQ(pipelined.server().most_outstanding() > 1, offered) << pipelined.server().most_outstanding();
    EXPECT_EQ(one_at_a_time.server().most_outstanding(), 1);
  }
}

}  // namespace
}  // namespace vostrel::test
