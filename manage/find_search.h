#pragma once

#include <optional>
#include <string>

#include "platform/datetime/date_time.h"

namespace vostrel::core {
class Program;
}
namespace vostrel::gui {
class ListView;
}

namespace vostrel::manage {

// What the find window asks for. An empty text and an absent bound are
// criteria that are not active; a text of blanks is active.
struct SearchCriteria {
  std::string sender;
  std::string subject;
  std::string content;
  bool has_attachments = false;
  std::optional<DateTime> from;
  std::optional<DateTime> to;
};

// The search chain: each active criterion copies the records of the current
// store that pass it into a scratch store "tempN.edb" beside the program,
// opened under "tempN" and made current, so that each step reads only what
// the steps before it let through. The last store is listed into `results`
// in store order; then the scratch stores are closed and their files
// deleted, and no store is current. The mail store is only read.
//
// A scratch store that cannot be made is reported in a message box and
// nothing is listed, rather than a wrong or stale result.
void StartSearch(core::Program& program, const SearchCriteria& criteria, gui::ListView& results);

// The scratch store files of the search steps, and their engine side files,
// removed; none is open afterwards.
void DeleteScratchStores(core::Program& program);

}  // namespace vostrel::manage
