#include "receive/receive_run.h"

#include <algorithm>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/certificate_trust.h"
#include "core/program_state.h"
#include "core/record_store.h"
#include "core/store_schemas.h"
#include "platform/mime/parse_mail.h"
#include "platform/pop3/pop3_client.h"
#include "receive/pop3_texts.h"
#include "receive/receive_batch.h"
#include "receive/seen_ids.h"
#include "receive/store_message.h"

namespace vostrel::receive {
namespace {

constexpr int kWaitLimitMs = 30000;
constexpr int kAttempts = 3;
constexpr const char* kReadErrorTitle = "读取邮件错误";
// How many of the messages still to fetch the client is told of ahead; it
// sends requests for them early only when the server allows it, and bounds
// them itself.
constexpr size_t kLookahead = 16;

// Messages that could not be stored, a range of numbers sharing one cause.
struct Failure {
  int64_t first;
  int64_t last;
  std::string cause;
};

// How the talk with the server ended.
enum class Outcome { kDone, kConnectFailed, kStatusFailed, kSizesFailed, kClosed };

// One receive run: the connection and what the walk over the messages found.
struct Run {
  Run(core::StoreSet& stores, core::ProgramState& state, ReceiveReport& report, const std::string& trust_file)
      : stores(stores), state(state), report(report), trust_file(trust_file) {}

  core::StoreSet& stores;
  core::ProgramState& state;
  ReceiveReport& report;
  const std::string& trust_file;
  pop3::Pop3Client client;
  int64_t count = 0;
  int64_t fetched = 0;
  bool closing = false;
  std::vector<Failure> failures;
  SeenIds seen;
  ReceiveBatch batch{stores};

  // Learnt from the server on the current connection, for messages 1 .. planned_through:
  std::vector<std::string> ids;        // message n's identifier at n-1
  std::vector<std::string> id_causes;  // why message n's identifier is missing
  int64_t planned_through = 0;
  // The message that brought each identifier first in this run.
  std::unordered_map<std::string, int64_t> first_with_id;
  // The messages still to fetch among those planned, in order.
  std::vector<int64_t> to_fetch;
  size_t next_fetch = 0;
};

bool KeepWaiting(Run& run) {
  if (!run.closing && !run.report.KeepWaiting()) run.closing = true;
  return !run.closing;
}

bool Yield(Run& run) {
  if (!run.closing && !run.report.Yield()) run.closing = true;
  return !run.closing;
}

bool Connect(Run& run) {
  const core::ProgramState& state = run.state;
  return run.client.Connect(state.current_pop3_server, pop3::kStandardPort, state.current_user_name,
                            state.current_password, kWaitLimitMs, kAttempts);
}

// After a certificate failed its checks, the person may trust it; then the
// run connects again, once, and later runs trust it from the file.
bool AcceptCertificate(Run& run) {
  if (run.closing || run.client.LastError() != pop3::Pop3Error::kCertificateRejected) return false;
  const net::TlsOutcome tls = run.client.LastTls();
  if (tls.fingerprint.empty()) return false;
  const std::string& server = run.state.current_pop3_server;
  if (!run.report.TrustCertificate(server, core::CertificateProblemText(tls.problem), tls.fingerprint)) return false;
  run.client.SetTrustedCertificates(core::TrustFromNowOn(run.trust_file, server, tls.fingerprint));
  return KeepWaiting(run);
}

// What follows "连接收信服务器失败！": why, where the reason is the
// connection's security, which the person can act on.
std::string ConnectFailureReason(const pop3::Pop3Client& client) {
  switch (client.LastError()) {
    case pop3::Pop3Error::kCertificateRejected: return core::CertificateProblemText(client.LastTls().problem) + "。";
    case pop3::Pop3Error::kTlsRequired:
    case pop3::Pop3Error::kTlsFailed: return Pop3ErrorText(client.LastError());
    default: return {};
  }
}

std::string NumbersText(const std::vector<Failure>& failures, const std::string& cause) {
  std::string numbers;
  for (const Failure& f : failures) {
    if (f.cause != cause) continue;
    if (!numbers.empty()) numbers += "、";
    numbers += std::to_string(f.first);
    if (f.last != f.first) numbers += " 至 " + std::to_string(f.last);
  }
  return numbers;
}

// "第 2、5 封邮件未能收取：<cause>" for each cause, in the order first met.
std::string FailureText(const std::vector<Failure>& failures) {
  std::vector<std::string> causes;
  for (const Failure& f : failures)
    if (std::find(causes.begin(), causes.end(), f.cause) == causes.end()) causes.push_back(f.cause);
  std::string text;
  for (const std::string& cause : causes)
    text += "第 " + NumbersText(failures, cause) + " 封邮件未能收取：" + cause;
  return text + "下次收取时再试。";
}

// Kept in message order: a batch that failed to commit reports its
// messages after later ones.
void RecordFailure(Run& run, int64_t first, int64_t last, std::string cause) {
  const auto after = std::upper_bound(run.failures.begin(), run.failures.end(), first,
                                      [](int64_t n, const Failure& f) { return n < f.first; });
  run.failures.insert(after, {first, last, std::move(cause)});
}

void AddFailure(Run& run, int64_t first, int64_t last, std::string cause) {
  RecordFailure(run, first, last, std::move(cause));
  run.report.ShowStatus(FailureText(run.failures));
}

// Why message n is not fetched although it is new; empty when it is to be.
std::string SkipCause(const Run& run, int64_t n) {
  if (!run.id_causes[n - 1].empty()) return run.id_causes[n - 1];
  const std::string& id = run.ids[n - 1];
  // Without its identifier a message cannot be told from one stored before.
  if (id.empty()) return "服务器没有给出邮件标识。";
  // Two messages under one identifier: the later one would pass for the
  // first one and be lost without a word.
  const int64_t first = run.first_with_id.at(id);
  if (first != n) return "服务器给它的邮件标识与第 " + std::to_string(first) + " 封邮件相同。";
  return {};
}

bool ToBeFetched(const Run& run, int64_t n) {
  return SkipCause(run, n).empty() && !run.seen.Contains(run.ids[n - 1]);
}

// Learns the identifiers of messages `from` onwards on the current
// connection and which of them are to be fetched, until the connection is lost.
void Plan(Run& run, int64_t from) {
  run.ids.resize(run.count);
  run.id_causes.resize(run.count);
  int64_t n = from;
  for (; n <= run.count; ++n) {
    std::string& id = run.ids[n - 1];
    run.id_causes[n - 1].clear();
    if (!run.client.UniqueId(n, id)) {
      run.id_causes[n - 1] = Pop3ErrorText(run.client.LastError());
      if (!run.client.IsConnected()) break;
      continue;
    }
    if (!id.empty()) run.first_with_id.emplace(id, n);
  }
  run.planned_through = std::min(n, run.count);
  run.to_fetch.clear();
  run.next_fetch = 0;
  for (int64_t m = from; m <= run.planned_through; ++m)
    if (ToBeFetched(run, m)) run.to_fetch.push_back(m);
}

// The messages to fetch after n, for the client to ask for ahead.
std::span<const int64_t> FetchesAfter(Run& run, int64_t n) {
  while (run.next_fetch < run.to_fetch.size() && run.to_fetch[run.next_fetch] <= n) ++run.next_fetch;
  const size_t ahead = std::min(kLookahead, run.to_fetch.size() - run.next_fetch);
  return std::span<const int64_t>(run.to_fetch).subspan(run.next_fetch, ahead);
}

// Makes the open batch durable, lists its mails, and lets other commands run.
bool CommitBatch(Run& run) {
  std::vector<BatchedMessage> committed;
  std::vector<BatchedMessage> lost;
  const std::string failure = run.batch.Commit(committed, lost);
  for (const BatchedMessage& m : committed) {
    run.seen.Add(m.id);
    ++run.fetched;
    run.stores.SelectStore(core::kMailAlias);
    run.stores.GoToRecord(m.mail_record);
    run.report.MailStored();
  }
  for (const BatchedMessage& m : lost) RecordFailure(run, m.number, m.number, "邮件未能写入 " + failure + "。");
  if (!lost.empty()) run.report.ShowStatus(FailureText(run.failures));
  return Yield(run);
}

// Fetches and stores message n unless it was stored before. The cause when
// it could not be; then a later run fetches it again.
std::string ReceiveMessage(Run& run, int64_t n) {
  if (std::string cause = SkipCause(run, n); !cause.empty()) return cause;
  const std::string& id = run.ids[n - 1];
  if (run.seen.Contains(id)) return {};
  std::string raw;
  if (!run.client.Retrieve(n, raw, FetchesAfter(run, n))) return Pop3ErrorText(run.client.LastError());
  core::ProgramState& state = run.state;
  state.current_mail = mime::ParseTakenMail(std::move(raw));
  const auto& sizes = state.mail_sizes;
  const int64_t listed_size = n <= static_cast<int64_t>(sizes.size()) ? sizes[n - 1] : 0;
  std::string failure = run.batch.Open();
  if (failure.empty()) failure = StoreReceivedMessage(run.stores, state, id, listed_size);
  if (!failure.empty()) {
    // A failed write may have cost the batch's transaction: what it holds
    // is committed now, or reported as lost, before anything else is written.
    CommitBatch(run);
    return "邮件未能写入 " + failure + "。";
  }
  run.batch.Add({n, id, run.stores.CurrentRecord()});
  return {};
}

// Walks the messages; a failure that cost the connection is followed by a
// new one, so one bad message holds up no other.
Outcome WalkMessages(Run& run) {
  for (int64_t n = 1; n <= run.count; ++n) {
    if (run.batch.Due() && !CommitBatch(run)) return Outcome::kClosed;
    if (n > run.planned_through) {
      if (!run.client.IsConnected() && !Connect(run)) {
        if (run.closing) return Outcome::kClosed;
        AddFailure(run, n, run.count, "无法重新连接服务器：" + Pop3ErrorText(run.client.LastError()));
        return Outcome::kDone;
      }
      Plan(run, n);
    }
    std::string cause = ReceiveMessage(run, n);
    if (run.closing) return Outcome::kClosed;
    if (!cause.empty()) AddFailure(run, n, n, std::move(cause));
    // What follows is learnt again on a new connection.
    if (!run.client.IsConnected()) run.planned_through = std::min(run.planned_through, n);
  }
  return Outcome::kDone;
}

void ShowProgressPerMessage(Run& run) {
  run.client.SetProgress([&run, shown = int64_t{0}](int stage, int number, int) mutable {
    if (stage == pop3::kStageMessage && number != shown) {
      shown = number;
      run.report.ShowProgress(number, run.count, run.state.total_mail_size);
    }
    return 1;
  });
}

// Everything of the run that waits on the network: login, status, size
// list and the messages.
Outcome Talk(Run& run) {
  run.report.ShowStatus("正在连接邮箱服务器.....");
  if (!KeepWaiting(run)) return Outcome::kClosed;
  if (!Connect(run) && !(AcceptCertificate(run) && Connect(run)))
    return run.closing ? Outcome::kClosed : Outcome::kConnectFailed;
  if (!KeepWaiting(run)) return Outcome::kClosed;
  run.report.ShowStatus("正在获取每个邮件的大小.....");
  int64_t total_bytes = 0;
  if (!run.client.Stat(run.count, total_bytes)) return run.closing ? Outcome::kClosed : Outcome::kStatusFailed;
  run.state.total_mail_size = total_bytes / 1024;
  run.report.ShowStatus("正在获取邮件个数和大小.....");
  if (!run.client.ListSizes(run.count, run.state.mail_sizes))
    return run.closing ? Outcome::kClosed : Outcome::kSizesFailed;
  ShowProgressPerMessage(run);
  run.seen.Load(run.stores);
  const Outcome outcome = WalkMessages(run);
  // Closing the program keeps what was stored.
  if (run.batch.IsOpen()) CommitBatch(run);
  return outcome;
}

void ShowReadError(Run& run, const std::string& prefix) {
  const std::string text = prefix + Pop3ErrorText(run.client.LastError());
  // A connection whose reply went wrong is out of step; it is not kept.
  run.client.Close();
  run.report.ShowError(text, kReadErrorTitle);
}

// The stores a run writes; "" when all are open, else which did not open and why.
std::string UnopenedStores(const core::StoreSet& stores, const core::ProgramState& state) {
  std::string text;
  for (const core::StoreSchema* schema :
       {&core::MailStoreSchema(), &core::SeenStoreSchema(), &core::AttachmentStoreSchema()}) {
    if (stores.IsAliasOpen(schema->alias)) continue;
    const auto known = state.unopened_stores.find(schema->alias);
    if (!text.empty()) text += "；";
    text += known != state.unopened_stores.end() ? known->second : schema->file_name + "：没有打开";
  }
  return text;
}

}  // namespace

ReceiveResult RunReceive(core::StoreSet& stores, core::ProgramState& state, ReceiveReport& report,
                         const std::string& trust_file) {
  // Mail goes into three stores together; with one of them missing nothing
  // is fetched, rather than mail that could never be stored whole.
  if (const std::string unopened = UnopenedStores(stores, state); !unopened.empty()) {
    report.ShowStatus("无法收取邮件：" + unopened);
    return {};
  }
  stores.SelectStore(core::kAccountAlias);
  state.current_pop3_server = stores.ReadText(1);
  state.current_user_name = stores.ReadText(3);
  state.current_password = stores.ReadText(4);

  Run run(stores, state, report, trust_file);
  run.client.SetTrustedCertificates(core::TrustedFingerprints(trust_file, state.current_pop3_server));
  run.client.SetTicker([&run] { return KeepWaiting(run); });
  const Outcome outcome = Talk(run);
  const ReceiveResult result{outcome == Outcome::kDone && run.failures.empty(), run.fetched};
  switch (outcome) {
    case Outcome::kClosed:
      return result;
    case Outcome::kConnectFailed:
      report.ShowStatus("连接收信服务器失败！" + ConnectFailureReason(run.client));
      return result;
    case Outcome::kStatusFailed:
      ShowReadError(run, "获取邮件信息出错:");
      return result;
    case Outcome::kSizesFailed:
      ShowReadError(run, "获取邮件大小出错:");
      return result;
    case Outcome::kDone:
      break;
  }
  report.ShowFinished(run.failures.empty() ? "接受完成" : "接受完成；" + FailureText(run.failures));
  run.client.Quit();
  return result;
}

}  // namespace vostrel::receive
