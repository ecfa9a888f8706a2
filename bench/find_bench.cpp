// Finding mails in stores of 10 000 and 100 000 generated mails (bodies of
// 10 to 30 KB, median 20 KB, each with a raw source of the same size): no
// criterion, one subject prefix that 1 % of the mails have, and all six
// criteria; and the peak memory of the program with 100 000 mails listed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/bench_program.h"
#include "core/record_store.h"
#include "core/store_schemas.h"
#include "manage/find_search.h"
#include "platform/gui/list_view.h"
#include "platform/gui/window.h"

namespace vostrel::bench {
namespace {

constexpr DateTime kFirstDate = ToDateTime({2024, 1, 1});
constexpr int64_t kYearSeconds = 366 * 86400;

std::string TwoDigits(int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Mail i: sender "发件人NN" with NN = i mod 100; subject "周报MM ..." with
// MM = (i / 100) mod 100, so that a two-digit prefix of either is 1 % of
// the mails and a one-digit prefix 10 %, independently; half the bodies
// begin with "您好" and a quarter of the mails have an attachment, neither
// tied to the sender or subject; the dates spread over the year 2024 in
// store order.
core::RecordValues GeneratedMail(int64_t i, int64_t count, const std::string& filler, bool all_received) {
  const size_t body_bytes = 10'000 + static_cast<size_t>(i * 7919 % 20'001);
  std::string body = (i / 3 % 2 == 0 ? "您好，" : "各位，") + std::to_string(i) + "\r\n";
  body += filler.substr(0, body_bytes - body.size());
  std::string raw = "From: sender" + std::to_string(i) + "@example.cn\r\nSubject: report\r\n\r\n";
  raw += body;
  const std::string n = std::to_string(i);
  return {"id" + n,
          "sender" + n + "@example.cn",
          "周报" + TwoDigits(i / 100 % 100) + " 第" + n + "期",
          DateTime{kFirstDate.seconds + i * kYearSeconds / count},
          std::move(body),
          int32_t(i / 10 % 4 == 0 ? 1 : 0),
          "发件人" + TwoDigits(i % 100),
          std::nullopt,
          std::move(raw),
          std::nullopt,
          int32_t(body_bytes),
          int32_t(all_received ? core::kReceivedStatus : 1 + i % 4)};
}

// A started program over `count` generated mails, kept between benchmarks
// (a 100 000-mail store takes a while to write); another count replaces it.
struct FindProgram {
  int64_t count = -1;
  std::unique_ptr<BenchProgram> program;
  std::unique_ptr<gui::Window> window;  // holds the list the results go to
  gui::ListView* results = nullptr;
};

FindProgram& Shared() {
  static FindProgram shared;
  return shared;
}

// all_received: every mail in the received folder, else the four folders in turn.
void WriteMails(BenchProgram& program, int64_t count, bool all_received = false) {
  core::StoreSet stores;
  if (!stores.OpenStore(program.Path(core::MailStoreSchema().file_name), core::kMailAlias) ||
      !stores.BeginWrites(core::kMailAlias))
    throw std::runtime_error("mail store");
  std::string filler;
  for (int64_t i = 0; filler.size() < 31'000; ++i) filler += "第" + std::to_string(i) + "行 正文 text line\r\n";
  for (int64_t i = 0; i < count; ++i)
    if (!stores.AddRecord(GeneratedMail(i, count, filler, all_received))) throw std::runtime_error("append");
  if (!stores.CommitWrites(core::kMailAlias)) throw std::runtime_error("commit");
  // The store's gigabytes go to disk now, not while a search is timed.
  sync();
}

FindProgram& ProgramWithMails(int64_t count) {
  FindProgram& shared = Shared();
  if (shared.count == count) return shared;
  shared.window.reset();
  shared.program.reset();
  shared.program = std::make_unique<BenchProgram>();
  WriteMails(*shared.program, count);
  shared.program->Start();
  shared.window = std::make_unique<gui::Window>("results", 0, 0, 461, 394);
  shared.results = shared.window->Add<gui::ListView>("results", 8, 160, 440, 182);
  for (int column = 0; column < 6; ++column) shared.results->AddColumn("", 50);
  shared.count = count;
  return shared;
}

void RunSearch(benchmark::State& state, const manage::SearchCriteria& criteria) {
  FindProgram& shared = ProgramWithMails(state.range(0));
  core::Program& program = shared.program->program();
  for (auto _ : state) manage::StartSearch(program, criteria, *shared.results);
  state.counters["rows"] = shared.results->RowCount();
  if (program.stores.HasCurrentStore()) state.SkipWithError("a store is still current");
}

void BM_FindNoCriterion(benchmark::State& state) { RunSearch(state, {}); }

void BM_FindSubjectPrefix1Percent(benchmark::State& state) {
  manage::SearchCriteria criteria;
  criteria.subject = "周报07";
  RunSearch(state, criteria);
}

// Arg 1: the first step's share in percent (a sender prefix of one or two digits).
void BM_FindAllSixCriteria(benchmark::State& state) {
  manage::SearchCriteria criteria;
  criteria.sender = state.range(1) == 1 ? "发件人07" : "发件人0";
  criteria.subject = "周报0";
  criteria.content = "您好";
  criteria.has_attachments = true;
  criteria.from = ToDateTime({2024, 1, 15});
  criteria.to = ToDateTime({2024, 12, 15});
  RunSearch(state, criteria);
}

// The sender alone (10 %): the cost of copying a tenth of the store.
void BM_FindSender10Percent(benchmark::State& state) {
  manage::SearchCriteria criteria;
  criteria.sender = "发件人0";
  RunSearch(state, criteria);
}

// The body alone: every body's beginning is read.
void BM_FindContentOnly(benchmark::State& state) {
  manage::SearchCriteria criteria;
  criteria.content = "您好，1";
  RunSearch(state, criteria);
}

#define FIND_SIZES ->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->MinTime(2.0)
BENCHMARK(BM_FindNoCriterion) FIND_SIZES;
BENCHMARK(BM_FindSubjectPrefix1Percent) FIND_SIZES;
BENCHMARK(BM_FindSender10Percent) FIND_SIZES;
BENCHMARK(BM_FindContentOnly) FIND_SIZES;
BENCHMARK(BM_FindAllSixCriteria)
    ->Args({10'000, 10})
    ->Args({10'000, 1})
    ->Args({100'000, 10})
    ->Args({100'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

int64_t PeakBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return -1;
}

// Peak memory from the start of the program (the store written beforehand)
// until 100 000 mails are listed in the main window and again, with no
// criterion, in the find results.
void BM_PeakMemoryWith100000Listed(benchmark::State& state) {
  for (auto _ : state) {
    Shared() = {};
    auto program = std::make_unique<BenchProgram>();
    WriteMails(*program, 100'000, true);
    std::ofstream("/proc/self/clear_refs") << "5";
    program->Start();  // lists the received folder: every mail
    core::Program& p = program->program();
    p.main_window.mail_list->ShowPendingRows();
    state.counters["main_rows"] = p.main_window.mail_list->RowCount();
    state.counters["peak_main_MB"] = static_cast<double>(PeakBytes()) / 1e6;
    gui::Window window("results", 0, 0, 461, 394);
    gui::ListView* results = window.Add<gui::ListView>("results", 8, 160, 440, 182);
    for (int column = 0; column < 6; ++column) results->AddColumn("", 50);
    manage::StartSearch(p, {}, *results);
    results->ShowPendingRows();
    state.counters["find_rows"] = results->RowCount();
    state.counters["peak_both_MB"] = static_cast<double>(PeakBytes()) / 1e6;
  }
}
BENCHMARK(BM_PeakMemoryWith100000Listed)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vostrel::bench
