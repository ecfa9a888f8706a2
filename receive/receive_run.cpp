#include "receive/receive_run.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "browser/mail_list.h"
#include "core/network_wait.h"
#include "core/program.h"
#include "core/store_schemas.h"
#include "platform/mime/parse_mail.h"
#include "platform/pop3/pop3_client.h"
#include "receive/pop3_texts.h"
#include "receive/store_message.h"

namespace vostrel::receive {
namespace {

constexpr int kWaitLimitMs = 30000;
constexpr int kAttempts = 3;
constexpr const char* kReadErrorTitle = "读取邮件错误";
constexpr std::chrono::milliseconds kProgressInterval{100};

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
  core::Program& program;
  // Closing the program ends the run at once; what was stored stays.
  core::NetworkWait wait{program};
  pop3::Pop3Client client;
  int64_t count = 0;
  std::vector<Failure> failures;
  // The message that brought each identifier first in this run.
  std::map<std::string, int64_t> first_with_id;
};

void ShowStatus(core::Program& program, const std::string& text) {
  program.main_window.status_bar->SetText(0, text);
}

// The account whose user name is the text of the selected folder's parent item.
bool FindSelectedAccount(core::Program& program) {
  auto& stores = program.stores;
  const gui::TreeView& tree = *program.main_window.folder_tree;
  const int parent = tree.ParentIndex(tree.SelectedIndex());
  if (parent < 0 || !stores.IsAliasOpen(core::kAccountAlias)) return false;
  const std::string user_name = tree.ItemText(parent);
  stores.SelectStore(core::kAccountAlias);
  stores.GoToFirstRecord();
  return stores.FindRecord([&stores, &user_name] { return stores.ReadText(core::kUserName) == user_name; });
}

bool Connect(Run& run) {
  const core::ProgramState& state = run.program.state;
  return run.client.Connect(state.current_pop3_server, pop3::kStandardPort, state.current_user_name,
                            state.current_password, kWaitLimitMs, kAttempts);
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

void AddFailure(Run& run, int64_t first, int64_t last, std::string cause) {
  run.failures.push_back({first, last, std::move(cause)});
  ShowStatus(run.program, FailureText(run.failures));
}

// Fetches and stores message n unless it was stored before. The cause when
// it could not be; then a later run fetches it again.
std::string ReceiveMessage(Run& run, int64_t n) {
  core::Program& program = run.program;
  std::string id;
  if (!run.client.UniqueId(n, id)) return Pop3ErrorText(run.client.LastError());
  // Without its identifier a message cannot be told from one stored before.
  if (id.empty()) return "服务器没有给出邮件标识。";
  // Two messages under one identifier: the later one would pass for the
  // first one and be lost without a word.
  if (const auto [first, fresh] = run.first_with_id.emplace(id, n); !fresh) {
    return "服务器给它的邮件标识与第 " + std::to_string(first->second) + " 封邮件相同。";
  }
  if (WasFetchedBefore(program, id)) return {};
  std::string raw;
  if (!run.client.Retrieve(n, raw)) return Pop3ErrorText(run.client.LastError());
  program.state.current_mail = mime::ParseTakenMail(std::move(raw));
  const auto& sizes = program.state.mail_sizes;
  const int64_t listed_size = n <= static_cast<int64_t>(sizes.size()) ? sizes[n - 1] : 0;
  if (const std::string failure = StoreReceivedMessage(program, id, listed_size); !failure.empty())
    return "邮件未能写入 " + failure + "。";
  browser::AppendMailRow(program);
  return {};
}

// Walks the messages; a failure that cost the connection is followed by a
// new one, so one bad message holds up no other.
Outcome WalkMessages(Run& run) {
  for (int64_t n = 1; n <= run.count; ++n) {
    run.wait.LetEventsRun();
    if (run.wait.ProgramClosing()) return Outcome::kClosed;
    if (!run.client.IsConnected() && !Connect(run)) {
      if (run.wait.ProgramClosing()) return Outcome::kClosed;
      AddFailure(run, n, run.count, "无法重新连接服务器：" + Pop3ErrorText(run.client.LastError()));
      return Outcome::kDone;
    }
    std::string cause = ReceiveMessage(run, n);
    if (run.wait.ProgramClosing()) return Outcome::kClosed;
    if (!cause.empty()) AddFailure(run, n, n, std::move(cause));
  }
  return Outcome::kDone;
}

void SetProgress(Run& run) {
  core::Program& program = run.program;
  // Repainting the whole window costs about a millisecond, more than a small
  // message takes to arrive over a fast link: the progress is shown at most
  // ten times a second.
  auto last_shown = std::chrono::steady_clock::now() - kProgressInterval;
  run.client.SetProgress([&program, count = run.count, last_shown](int stage, int number, int bytes) mutable {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_shown < kProgressInterval) return 1;
    last_shown = now;
    return ReceiveProgress(program, count, stage, number, bytes);
  });
}

// Everything of the run that waits on the network: login, status, size
// list and the messages.
Outcome Talk(Run& run) {
  core::Program& program = run.program;
  ShowStatus(program, "正在连接邮箱服务器.....");
  run.wait.LetEventsRun();
  if (!Connect(run)) return run.wait.ProgramClosing() ? Outcome::kClosed : Outcome::kConnectFailed;
  run.wait.LetEventsRun();
  ShowStatus(program, "正在获取每个邮件的大小.....");
  int64_t total_bytes = 0;
  if (!run.client.Stat(run.count, total_bytes)) return Outcome::kStatusFailed;
  program.state.total_mail_size = total_bytes / 1024;
  ShowStatus(program, "正在获取邮件个数和大小.....");
  if (!run.client.ListSizes(run.count, program.state.mail_sizes)) return Outcome::kSizesFailed;
  SetProgress(run);
  return WalkMessages(run);
}

void ShowReadError(core::Program& program, const std::string& prefix, pop3::Pop3Client& client) {
  const std::string text = prefix + Pop3ErrorText(client.LastError());
  // A connection whose reply went wrong is out of step; it is not kept.
  client.Close();
  program.ShowMessage(text, gui::MessageButtons::Ok, gui::MessageIcon::None, kReadErrorTitle);
}

// The stores a run writes; "" when all are open, else which did not open and why.
std::string UnopenedStores(const core::Program& program) {
  std::string text;
  for (const core::StoreSchema* schema :
       {&core::MailStoreSchema(), &core::SeenStoreSchema(), &core::AttachmentStoreSchema()}) {
    if (program.stores.IsAliasOpen(schema->alias)) continue;
    const auto known = program.state.unopened_stores.find(schema->alias);
    if (!text.empty()) text += "；";
    text += known != program.state.unopened_stores.end() ? known->second : schema->file_name + "：没有打开";
  }
  return text;
}

void RunReceive(core::Program& program) {
  if (!FindSelectedAccount(program)) {
    ShowStatus(program, "请选择你要收取邮件的帐户！");
    return;
  }
  // Mail goes into three stores together; with one of them missing nothing
  // is fetched, rather than mail that could never be stored whole.
  if (const std::string unopened = UnopenedStores(program); !unopened.empty()) {
    ShowStatus(program, "无法收取邮件：" + unopened);
    return;
  }
  core::ProgramState& state = program.state;
  state.current_pop3_server = program.stores.ReadText(1);
  state.current_user_name = program.stores.ReadText(3);
  state.current_password = program.stores.ReadText(4);

  Run run{program};
  run.client.SetTicker([&run] { return run.wait.Tick(); });
  const Outcome outcome = Talk(run);
  // The boxes below wait for the person: input must reach them.
  run.wait.End();
  switch (outcome) {
    case Outcome::kClosed:
      return;
    case Outcome::kConnectFailed:
      ShowStatus(program, "连接收信服务器失败！");
      return;
    case Outcome::kStatusFailed:
      return ShowReadError(program, "获取邮件信息出错:", run.client);
    case Outcome::kSizesFailed:
      return ShowReadError(program, "获取邮件大小出错:", run.client);
    case Outcome::kDone:
      break;
  }
  ShowStatus(program, run.failures.empty() ? "接受完成" : "接受完成；" + FailureText(run.failures));
  program.ShowMessage("接受邮件完毕！", gui::MessageButtons::Ok, gui::MessageIcon::Information, "接受完成");
  run.wait.Begin();
  run.client.Quit();
}

}  // namespace

int ReceiveProgress(core::Program& program, int64_t count, int stage, int number, int) {
  if (stage == pop3::kStageMessage) {
    ShowStatus(program, "邮件总大小：" + std::to_string(program.state.total_mail_size) + "k   共有 " +
                            std::to_string(count) + " 个邮件     " + std::to_string(number) + "/" +
                            std::to_string(count));
  }
  program.main_window.window->Repaint();
  return 1;
}

void ReceiveNewMail(core::Program& program) {
  if (program.receive_running) return;
  program.receive_running = true;
  RunReceive(program);
  program.receive_running = false;
}

}  // namespace vostrel::receive
