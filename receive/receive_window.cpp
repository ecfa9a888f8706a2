#include "receive/receive_window.h"

#include <chrono>

#include "browser/mail_list.h"
#include "core/certificate_trust.h"
#include "core/certificate_question.h"
#include "core/network_wait.h"
#include "core/program.h"
#include "core/store_schemas.h"
#include "platform/gui/event_loop.h"
#include "receive/receive_report.h"
#include "receive/receive_run.h"

namespace vostrel::receive {
namespace {

// Repainting the whole window costs about a millisecond, more than a small
// message takes to arrive over a fast link: it is forced at most ten times
// a second. The text is always set, so whatever paints next shows the
// current one.
constexpr std::chrono::milliseconds kRepaintInterval{100};

// The run in the main window: status bar, boxes, the mail list, and a
// window that paints while the run waits on the network.
class WindowReport : public ReceiveReport {
 public:
  explicit WindowReport(core::Program& program) : program_(program), wait_(program) {}

  void ShowStatus(const std::string& text) override { program_.main_window.status_bar->SetText(0, text); }

  void ShowProgress(int64_t number, int64_t count, int64_t total_kb) override {
    ShowStatus(ReceiveProgressText(number, count, total_kb));
    const auto now = std::chrono::steady_clock::now();
    if (now - last_repaint_ < kRepaintInterval) return;
    last_repaint_ = now;
    program_.main_window.window->Repaint();
  }

  void MailStored() override { browser::AppendMailRow(program_); }

  void ShowError(const std::string& text, const std::string& title) override {
    // The box waits for the person: input must reach it.
    wait_.End();
    program_.ShowMessage(text, gui::MessageButtons::Ok, gui::MessageIcon::None, title);
  }

  bool TrustCertificate(const std::string& server, const std::string& reason,
                        const std::string& fingerprint) override {
    wait_.End();
    const bool yes = core::AskToTrustCertificate(program_, "收信服务器", server, reason, fingerprint);
    // Connecting again is a network wait again.
    wait_.Begin();
    return yes;
  }

  void ShowFinished(const std::string& status) override {
    ShowStatus(status);
    wait_.End();
    program_.ShowMessage("接受邮件完毕！", gui::MessageButtons::Ok, gui::MessageIcon::Information, "接受完成");
    // Saying goodbye to the server is a network wait again.
    wait_.Begin();
  }

  bool KeepWaiting() override { return wait_.Tick(); }

  // Between batches nothing is half written: the person's input runs too.
  bool Yield() override {
    wait_.End();
    gui::ProcessPendingEvents();
    wait_.Begin();
    return !wait_.ProgramClosing();
  }

 private:
  core::Program& program_;
  core::NetworkWait wait_;
  std::chrono::steady_clock::time_point last_repaint_ = std::chrono::steady_clock::now() - kRepaintInterval;
};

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

}  // namespace

std::string ReceiveProgressText(int64_t number, int64_t count, int64_t total_kb) {
  return "邮件总大小：" + std::to_string(total_kb) + "k   共有 " + std::to_string(count) + " 个邮件     " +
         std::to_string(number) + "/" + std::to_string(count);
}

void ReceiveNewMail(core::Program& program) {
  if (program.receive_running) return;
  if (!FindSelectedAccount(program)) {
    program.main_window.status_bar->SetText(0, "请选择你要收取邮件的帐户！");
    return;
  }
  program.receive_running = true;
  {
    WindowReport report(program);
    RunReceive(program.stores, program.state, report, program.PathOf(core::kTrustFileName));
  }
  program.receive_running = false;
}

}  // namespace vostrel::receive
