#include "manage/find_search.h"

#include <string>
#include <vector>

#include "browser/mail_list.h"
#include "core/program.h"
#include "core/store_schemas.h"
#include "manage/find_rules.h"
#include "platform/gui/list_view.h"
#include "platform/store/record_file.h"

namespace vostrel::manage {
namespace {

constexpr int kStepCount = 6;
// An alias no store is open under: selecting it leaves no store current.
constexpr const char* kNoStore = "";

std::string ScratchAlias(int step) { return "temp" + std::to_string(step); }
std::string ScratchFile(int step) { return ScratchAlias(step) + ".edb"; }

// One step of the chain: its number names its scratch store, whether or not
// the steps before it were active. An empty test is a step that is not active.
struct FilterStep {
  int number;
  core::StoreCondition test;
};

core::StoreCondition TextStep(const core::StoreSet& stores, const char* field, const std::string& typed) {
  if (typed.empty()) return {};
  return [&stores, field, typed] { return BeginsWithTyped(stores.ReadText(field), typed); };
}

std::vector<FilterStep> FilterSteps(const core::StoreSet& stores, const SearchCriteria& criteria) {
  std::vector<FilterStep> steps;
  steps.push_back({1, TextStep(stores, core::kSenderName, criteria.sender)});
  steps.push_back({2, TextStep(stores, core::kSubject, criteria.subject)});
  steps.push_back({3, TextStep(stores, core::kPlainText, criteria.content)});
  core::StoreCondition attachments;
  if (criteria.has_attachments)
    attachments = [&stores] { return stores.ReadNumber(core::kAttachmentCount) > core::kMailStatusTolerance; };
  steps.push_back({4, attachments});
  core::StoreCondition from;
  if (criteria.from)
    from = [&stores, bound = *criteria.from] { return IsAfterBound(stores.ReadDate(core::kDate), bound); };
  steps.push_back({5, from});
  core::StoreCondition to;
  if (criteria.to)
    to = [&stores, bound = *criteria.to] { return IsBeforeBound(stores.ReadDate(core::kDate), bound); };
  steps.push_back({6, to});
  return steps;
}

// Runs the active steps from the mail store on. Each scratch store it opened
// is named in `opened`; the number of a step whose store could not be made
// and opened is returned, 0 when every step ran.
int RunFilterSteps(core::Program& program, const SearchCriteria& criteria, std::vector<std::string>& opened) {
  core::StoreSet& stores = program.stores;
  stores.SelectStore(core::kMailAlias);
  stores.GoToFirstRecord();
  for (const FilterStep& step : FilterSteps(stores, criteria)) {
    if (!step.test) continue;
    const std::string path = program.PathOf(ScratchFile(step.number));
    const std::string alias = ScratchAlias(step.number);
    if (!stores.CopyMatching(path, step.test) || !stores.OpenStore(path, alias)) return step.number;
    opened.push_back(alias);
    stores.SelectStore(alias);
  }
  return 0;
}

// Every record of the current store, from the first, as mail rows.
void ListCurrentStore(core::Program& program, gui::ListView& results) {
  core::StoreSet& stores = program.stores;
  const int64_t count = stores.RecordCount();
  for (int64_t i = 0; i < count; ++i) {
    browser::AppendMailRow(program, results);
    stores.SkipRecord();
  }
  stores.GoToFirstRecord();
}

}  // namespace

void DeleteScratchStores(core::Program& program) {
  for (int step = 1; step <= kStepCount; ++step) store::RecordFile::Remove(program.PathOf(ScratchFile(step)));
}

void StartSearch(core::Program& program, const SearchCriteria& criteria, gui::ListView& results) {
  core::StoreSet& stores = program.stores;
  results.Clear();
  // A mail store that did not open at start was reported then; there is nothing to search.
  std::vector<std::string> opened;
  const int failed = stores.IsAliasOpen(core::kMailAlias) ? RunFilterSteps(program, criteria, opened) : 0;
  if (failed == 0 && stores.IsAliasOpen(core::kMailAlias)) ListCurrentStore(program, results);
  for (const std::string& alias : opened) stores.CloseStore(alias);
  stores.SelectStore(kNoStore);
  DeleteScratchStores(program);
  if (failed != 0)
    program.ShowMessage("无法建立临时文件" + ScratchFile(failed) + "，查找没有完成！", gui::MessageButtons::Ok,
                        gui::MessageIcon::Error);
}

}  // namespace vostrel::manage
