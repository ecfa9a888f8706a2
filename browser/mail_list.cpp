#include "browser/mail_list.h"

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "browser/date_text.h"
#include "core/program.h"
#include "core/store_schemas.h"
#include "platform/gui/event_loop.h"

namespace vostrel::browser {
namespace {

using Record = std::vector<core::FieldValue>;

// The fields a row is made of, read together in this order.
enum RowField { kIdValue, kSenderValue, kSubjectValue, kDateValue, kSizeValue, kAttachmentsValue, kStatusValue };
const std::vector<std::string>& RowFields() {
  static const std::vector<std::string> fields{core::kMailId,   core::kSenderName,      core::kSubject,
                                               core::kDate,     core::kMailSize,        core::kAttachmentCount,
                                               core::kMailStatusField};
  return fields;
}

std::vector<std::string> RowCells(const Record& record) {
  return {core::TextOf(record[kIdValue]),
          core::TextOf(record[kSenderValue]),
          core::TextOf(record[kSubjectValue]),
          DateText(core::DateOf(record[kDateValue])),
          std::to_string(static_cast<int64_t>(std::trunc(core::NumberOf(record[kSizeValue])))),
          core::NumberOf(record[kAttachmentsValue]) > core::kMailStatusTolerance ? "√" : ""};
}

using Clock = std::chrono::steady_clock;

// A long listing lets window events run about this often, and as soon as it
// holds the rows that fill a tall list, so that they are painted at once;
// events after every row would take longer than the listing itself.
constexpr auto kYieldInterval = std::chrono::milliseconds(25);
constexpr int kFirstScreenRows = 100;
// Records read in one query; events run only between reads, so that every
// record read is used, and every read after events comes from the store as
// the handlers that ran left it. The first read is small, for the first rows.
constexpr int64_t kFirstRead = 128;
constexpr int64_t kRead = 1024;

// The walk over the mail store.
class Listing {
 public:
  explicit Listing(core::Program& program)
      : program_(program), list_(*program.main_window.mail_list), generation_(++program.listing_generation) {}

  void Run() {
    auto& stores = program_.stores;
    const gui::TreeView& tree = *program_.main_window.folder_tree;
    stores.SelectStore(core::kMailAlias);
    stores.GoToFirstRecord();
    list_.Clear();
    const int64_t count = stores.RecordCount();
    int64_t position = 0;
    while (position < count) {
      const auto records =
          stores.ReadColumns(position, std::min(position == 0 ? kFirstRead : kRead, count - position), RowFields());
      if (records.empty()) break;
      // Only a handler, which runs while events do, changes the selection.
      const int selected = tree.SelectedIndex();
      for (const Record& record : records) {
        if (core::SameStatus(core::NumberOf(record[kStatusValue]), selected)) {
          list_.AddRow(RowCells(record));
          ++listed_;
          last_row_ = position;
        }
        ++position;
      }
      const bool first_screen = shown_ < kFirstScreenRows && listed_ >= kFirstScreenRows;
      if ((first_screen || Clock::now() - last_yield_ >= kYieldInterval) && !Yield()) return;
    }
    // As after every row, events run after the last one.
    if (listed_ > shown_ && !Yield()) return;
    stores.GoToRecord(count);
  }

 private:
  // Shows the rows so far and lets window events run, with the mail store on
  // the record of the last row; false when a handler then began another
  // listing, which ends this one.
  bool Yield() {
    auto& stores = program_.stores;
    stores.GoToRecord(last_row_);
    list_.ShowPendingRows();
    shown_ = listed_;
    gui::ProcessPendingEvents();
    last_yield_ = Clock::now();
    if (program_.listing_generation != generation_) return false;
    // A handler may have left another store current.
    stores.SelectStore(core::kMailAlias);
    return true;
  }

  core::Program& program_;
  gui::ListView& list_;
  const int generation_;
  int listed_ = 0;
  int shown_ = 0;
  int64_t last_row_ = 0;
  Clock::time_point last_yield_ = Clock::now();
};

}  // namespace

void AddMailListColumns(core::Program& program) {
  gui::ListView& list = *program.main_window.mail_list;
  list.AddColumn("", 50);
  list.AddColumn("名字", 100);
  list.AddColumn("主题", 200);
  list.AddColumn("日期", 90);
  list.AddColumn("大小", 70);
  list.AddColumn("附件", 50);
}

void AppendMailRow(core::Program& program) { AppendMailRow(program, *program.main_window.mail_list); }

void AppendMailRow(core::Program& program, gui::ListView& list) {
  const auto& stores = program.stores;
  const auto records = stores.ReadColumns(stores.CurrentRecord(), 1, RowFields());
  // Past the last record, or with no store current, every field reads empty.
  list.AddRow(RowCells(records.empty() ? Record(RowFields().size()) : records.front()));
}

void ListFolderMails(core::Program& program) { Listing(program).Run(); }

bool FindSelectedMail(core::Program& program) {
  const gui::ListView& list = *program.main_window.mail_list;
  const int row = list.CurrentRow();
  if (row < 0) return false;
  core::StoreSet& stores = program.stores;
  stores.SelectStore(core::kMailAlias);
  stores.GoToFirstRecord();
  return stores.FindText(core::kMailId, list.CellText(row, 0));
}

}  // namespace vostrel::browser
