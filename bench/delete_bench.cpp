// Deleting many selected mails from a large folder, both stages, each timed
// with the listing that ends it: first to the deleted folder, then for good
// with their attachments. Prints one line per figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include "bench/bench_program.h"
#include "browser/mail_list.h"
#include "core/mail_record.h"
#include "core/store_schemas.h"
#include "manage/delete_mails.h"
#include "platform/gui/event_loop.h"
#include "platform/gui/list_view.h"
#include "platform/gui/tree_view.h"

namespace vostrel::bench {
namespace {

constexpr int kInbox = 1;
constexpr int kDeletedFolder = 3;

// attachment_bytes has no flag, so every attachment is 2 000 bytes.
struct Options {
  int64_t mails = 100'000;
  int selected = 1'000;
  size_t body_bytes = 20'000;
  size_t attachment_bytes = 2'000;
  int repetitions = 3;
};

// Flag values go through stoll, stoi or stoull; an unknown argument makes ParseFlags exit with
// status 2.
Options ParseOptions(int argc, char** argv) {
  Options options;
  ParseFlags(argc, argv,
             {{"--mails", "N", [&](const std::string& v) { options.mails = std::stoll(v); }},
              {"--selected", "N", [&](const std::string& v) { options.selected = std::stoi(v); }},
              {"--body", "BYTES", [&](const std::string& v) { options.body_bytes = std::stoull(v); }},
              {"--repetitions", "N", [&](const std::string& v) { options.repetitions = std::stoi(v); }}});
  return options;
}

// Two files for every mail that BenchProgram marks as having attachments
// (every third), in one write unit, before the program starts.
void AddAttachments(BenchProgram& folder, int64_t mails, size_t bytes) {
  // A separate StoreSet writes the file before the program opens it, as AddMails does for mails.
  core::StoreSet stores;
  if (!stores.OpenStore(folder.Path(core::AttachmentStoreSchema().file_name), core::kAttachmentAlias) ||
      !stores.BeginWrites(core::kAttachmentAlias))
    throw std::runtime_error("attachment store");
  // Steps by 3 to match the mails that AddMails marks, 0, 3, 6 and so on. For 10 mails: i = 0, 3,
  // 6, 9, two records each, 8 in all.
  for (int64_t i = 0; i < mails; i += 3) {
    for (const char* name : {"a.bin", "b.bin"}) {
      // The mail identifier "id" + i is the same one AddMails gives mail i, tying each file to its
      // mail.
      core::AttachmentRecord record{
          "id" + std::to_string(i), int32_t(bytes), "application/octet-stream", name, "base64",
          std::string(bytes, 'a'),  false};
      if (!core::AddAttachmentRecord(stores, record)) throw std::runtime_error("attachment record");
    }
  }
  if (!stores.CommitWrites(core::kAttachmentAlias)) throw std::runtime_error("attachment commit");
}

// Leaves alias as the current store of the StoreSet passed in.
int64_t CountOf(core::StoreSet& stores, const char* alias) {
  stores.SelectStore(alias);
  return stores.RecordCount();
}

// Selects `count` rows spread evenly over the list, starting at `offset`.
void SelectSpread(gui::ListView& list, int count, int offset) {
  list.ClearSelection();
  // 100 000 rows and 1 000 wanted give a step of 100. The max calls keep the step at least 1 when
  // count is 0 or exceeds the rows; with 500 rows and 1 000 wanted, all 500 are selected and the
  // loop stops at the last row.
  const int step = std::max(1, list.RowCount() / std::max(1, count));
  // offset % step keeps the first row within the first step, so each repetition picks different
  // rows while still fitting count of them.
  for (int i = 0, row = offset % step; i < count && row < list.RowCount(); ++i, row += step) list.SelectRow(row);
}

void Report(const char* what, int64_t rows_before, double seconds, double listing_seconds) {
  std::printf("%-34s %7lld rows listed before  %8.3f s  (listing alone %.3f s)\n", what,
              static_cast<long long>(rows_before), seconds, listing_seconds);
}

int Run(const Options& options) {
  // The folder is removed when Run ends, including when an exception unwinds to main's handler.
  BenchProgram folder;
  // The build is timed before Start because both writers open their own StoreSets on the files.
  const double build = SecondsOf([&] {
    folder.AddMails(options.mails, options.body_bytes);
    AddAttachments(folder, options.mails, options.attachment_bytes);
  });
  folder.Start();
  core::Program& program = folder.program();
  gui::TreeView& tree = *program.main_window.folder_tree;
  gui::ListView& list = *program.main_window.mail_list;
  std::printf("store of %lld mails (%zu-byte bodies), %lld attachments, built in %.1f s\n",
              static_cast<long long>(options.mails), options.body_bytes,
              static_cast<long long>(CountOf(program.stores, core::kAttachmentAlias)), build);

  for (int repetition = 0; repetition < options.repetitions; ++repetition) {
    tree.Select(kInbox);
    // The inbox rows are counted before deleting, since the listing afterwards shrinks them.
    const int64_t inbox_rows = list.RowCount();
    SelectSpread(list, options.selected, repetition);
    // The deletion and the relisting that follows it are timed apart, so each figure shows what
    // the deletion cost beyond the listing.
    const double first = SecondsOf([&] { manage::DeleteSelectedMails(program); });
    const double first_listing = SecondsOf([&] { browser::ListFolderMails(program); });
    Report("to the deleted folder", inbox_rows, first, first_listing);

    tree.Select(kDeletedFolder);
    const int64_t deleted_rows = list.RowCount();
    // A mismatch is only printed; it does not stop the run.
    if (deleted_rows != options.selected)
      std::printf("  (deleted folder holds %lld rows)\n", static_cast<long long>(deleted_rows));
    list.SelectAll();
    // Counting before the second stage lets the difference afterwards show how many attachment
    // records it removed.
    const int64_t attachments_before = CountOf(program.stores, core::kAttachmentAlias);
    const double second = SecondsOf([&] { manage::DeleteSelectedMails(program); });
    const double second_listing = SecondsOf([&] { browser::ListFolderMails(program); });
    Report("for good, with attachments", deleted_rows, second, second_listing);
    std::printf("  mails left %lld, attachment records removed %lld, rows in deleted folder %d\n",
                static_cast<long long>(CountOf(program.stores, core::kMailAlias)),
                static_cast<long long>(attachments_before - CountOf(program.stores, core::kAttachmentAlias)),
                list.RowCount());
  }
  return 0;
}

}  // namespace
}  // namespace vostrel::bench

int main(int argc, char** argv) {
  // Options are parsed first, so a bad flag exits before any application exists.
  const vostrel::bench::Options options = vostrel::bench::ParseOptions(argc, argv);
  // Passing 0 keeps any QT_QPA_PLATFORM already set and otherwise uses offscreen. It must be set
  // before InitApplication, since Qt reads it when the application is created.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  vostrel::gui::InitApplication();
  try {
    return vostrel::bench::Run(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "delete_bench: %s\n", error.what());
    return 1;
  }
}
