// Listing a folder of many mails, every one of them in the folder: how long
// ListFolderMails takes and how soon its first rows are painted, on the
// started program's shown main window. Prints one line per figure.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_program.h"
#include "browser/mail_list.h"
#include "core/record_store.h"
#include "core/store_schemas.h"
#include "platform/gui/event_loop.h"
#include "platform/gui/list_view.h"

namespace vostrel::bench {
namespace {

struct Options {
  int64_t mails = 100'000;
  size_t body_bytes = 20'000;
  int repetitions = 5;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  ParseFlags(argc, argv,
             {{"--mails", "N", [&](const std::string& v) { options.mails = std::stoll(v); }},
              {"--body", "BYTES", [&](const std::string& v) { options.body_bytes = std::stoull(v); }},
              {"--repetitions", "N", [&](const std::string& v) { options.repetitions = std::stoi(v); }}});
  return options;
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Listing {
  double seconds = 0;
  double first_paint = -1;  // seconds from the start; -1: none within a second after the end
};

// One listing of the selected folder. When the listing itself painted no
// row, events run after it until one is painted.
Listing ListOnce(core::Program& program) {
  gui::ListView& list = *program.main_window.mail_list;
  Listing listing;
  const Clock::time_point start = Clock::now();
  list.on_rows_painted = [&] {
    if (listing.first_paint < 0) listing.first_paint = SecondsSince(start);
  };
  browser::ListFolderMails(program);
  listing.seconds = SecondsSince(start);
  const Clock::time_point end = Clock::now();
  while (listing.first_paint < 0 && Clock::now() - end < std::chrono::seconds(1)) gui::ProcessPendingEvents();
  list.on_rows_painted = nullptr;
  return listing;
}

// The fields of the listing read for every record in one bulk read: what
// the listing costs beyond the store.
double BulkReadSeconds(core::Program& program) {
  auto& stores = program.stores;
  stores.SelectStore(core::kMailAlias);
  const std::vector<std::string> fields{core::kMailId, core::kSenderName,      core::kSubject,
                                        core::kDate,   core::kMailSize,        core::kAttachmentCount,
                                        core::kMailStatusField};
  return SecondsOf([&] { stores.ReadColumns(0, stores.RecordCount(), fields); });
}

int Run(const Options& options) {
  BenchProgram folder;
  folder.AddMails(options.mails, options.body_bytes);
  folder.Start();  // selects and lists the received folder, which holds every mail
  core::Program& program = folder.program();
  std::vector<double> totals, paints, reads;
  for (int i = 0; i < options.repetitions; ++i) {
    const Listing listing = ListOnce(program);
    if (program.main_window.mail_list->RowCount() != options.mails) {
      std::fprintf(stderr, "listed %d rows of %lld\n", program.main_window.mail_list->RowCount(),
                   static_cast<long long>(options.mails));
      return 1;
    }
    reads.push_back(BulkReadSeconds(program));
    std::printf("run %d: listing %.3f s, first rows painted after %.1f ms, bulk read %.3f s\n", i + 1,
                listing.seconds, listing.first_paint * 1e3, reads.back());
    totals.push_back(listing.seconds);
    paints.push_back(listing.first_paint);
  }
  std::printf("ListFolderMails of %lld mails: median %.3f s, first rows painted after median %.1f ms\n",
              static_cast<long long>(options.mails), Median(totals), Median(paints) * 1e3);
  std::printf("its fields of every mail in one bulk read: median %.3f s\n", Median(reads));
  return 0;
}

}  // namespace
}  // namespace vostrel::bench

int main(int argc, char** argv) {
  const auto options = vostrel::bench::ParseOptions(argc, argv);
  vostrel::gui::InitApplication();
  return vostrel::bench::Run(options);
}
