#include "tools/store_receive.h"

#include <filesystem>
#include <vector>

#include "core/certificate_trust.h"
#include "core/program_state.h"
#include "core/record_store.h"
#include "core/store_failure.h"
#include "core/store_schemas.h"
#include "receive/receive_run.h"
#include "tools/store_files.h"

namespace vostrel::tools {
namespace {

// The run's report as lines for a script: nothing while it works, and what
// went wrong at the end.
class LineReport : public receive::ReceiveReport {
 public:
  void ShowStatus(const std::string& text) override { last_status_ = text; }
  void ShowProgress(int64_t, int64_t, int64_t) override {}
  void MailStored() override {}
  void ShowError(const std::string& text, const std::string&) override { failures_.push_back(text); }
  // A script cannot be asked: the certificate is named so the person can
  // check it and trust it in the trust file.
  bool TrustCertificate(const std::string& server, const std::string& reason,
                        const std::string& fingerprint) override {
    failures_.push_back("连接收信服务器失败！" + server + " 的" + reason + "。SHA-256 指纹：" + fingerprint +
                        "\n如确认可信，请在程序文件夹的 " + core::kTrustFileName + " 中加一行：" + server + " " +
                        fingerprint);
    return false;
  }
  void ShowFinished(const std::string& status) override {
    if (status != "接受完成") failures_.push_back(status);
  }
  bool KeepWaiting() override { return true; }
  bool Yield() override { return true; }

  // Each failure; a run that stopped early without a box names why in its status.
  std::vector<std::string> Failures(bool succeeded) const {
    if (succeeded || !failures_.empty() || last_status_.empty()) return failures_;
    return {last_status_};
  }

 private:
  std::string last_status_;
  std::vector<std::string> failures_;
};

bool OpenStores(core::StoreSet& stores, const std::string& folder, std::ostream& err) {
  for (const core::StoreSchema* schema : {&core::AccountStoreSchema(), &core::MailStoreSchema(),
                                          &core::SeenStoreSchema(), &core::AttachmentStoreSchema()}) {
    const std::string path = (std::filesystem::path(folder) / schema->file_name).string();
    if (stores.OpenStore(path, schema->alias)) continue;
    const store::OpenError why = stores.LastOpenError();
    err << "vostrel-store: "
        << (why == store::OpenError::kHeldElsewhere ? HeldText(path) : core::StoreFailureText(path, why)) << "\n";
    return false;
  }
  stores.SelectStore(core::kAccountAlias);
  if (stores.RecordCount() > 0) return true;
  err << "vostrel-store: no account in " << folder << " (write one with vostrel-store account)\n";
  return false;
}

}  // namespace

bool ReceiveIntoFolder(const std::string& folder, std::ostream& out, std::ostream& err) {
  core::StoreSet stores;
  if (!OpenStores(stores, folder, err)) return false;
  stores.GoToFirstRecord();
  core::ProgramState state;
  LineReport report;
  const std::string trust_file = (std::filesystem::path(folder) / core::kTrustFileName).string();
  const receive::ReceiveResult result = receive::RunReceive(stores, state, report, trust_file);
  out << "fetched " << result.fetched << "\n";
  for (const std::string& failure : report.Failures(result.succeeded)) err << failure << "\n";
  return result.succeeded;
}

}  // namespace vostrel::tools
