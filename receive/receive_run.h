#pragma once

#include <cstdint>
#include <string>

#include "receive/receive_report.h"

namespace vostrel::core {
class StoreSet;
struct ProgramState;
}  // namespace vostrel::core

namespace vostrel::receive {

struct ReceiveResult {
  // Every message was looked at and none failed.
  bool succeeded = false;
  // Messages stored by this run.
  int64_t fetched = 0;
};

// Fetches every new message of the account on which the account store is
// current, stores each one exactly once with its attachments, and tells
// `report` what happens. Works without a window: the main window and the
// store tool each bring their own report. `trust_file` remembers the
// certificates the person trusts although they fail the checks
// (core/certificate_trust.h); one the report accepts is added to it.
ReceiveResult RunReceive(core::StoreSet& stores, core::ProgramState& state, ReceiveReport& report,
                         const std::string& trust_file);

}  // namespace vostrel::receive
