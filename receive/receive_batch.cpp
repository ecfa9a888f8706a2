#include "receive/receive_batch.h"

#include <array>

#include "core/record_store.h"
#include "core/store_failure.h"
#include "core/store_schemas.h"

namespace vostrel::receive {
namespace {

// The order of the commits is what keeps a cut-short batch harmless.
constexpr std::array<const char*, 3> kBatchStores = {core::kAttachmentAlias, core::kMailAlias, core::kSeenAlias};

// A batch ends after this many messages or this long, whichever comes first:
// long enough that commits are rare, short enough that a crash costs little
// to fetch again and that the window's other commands wait little.
constexpr size_t kBatchMessages = 500;
constexpr std::chrono::milliseconds kBatchAge{200};

}  // namespace

ReceiveBatch::~ReceiveBatch() {
  if (open_) Cancel(0);
}

std::string ReceiveBatch::Open() {
  if (open_) return {};
  for (size_t i = 0; i < kBatchStores.size(); ++i) {
    if (!stores_.BeginWrites(kBatchStores[i])) {
      const std::string text =
          core::StoreWriteFailureText(stores_.PathOf(kBatchStores[i]), stores_.LastWriteError(kBatchStores[i]));
      while (i > 0) stores_.CancelWrites(kBatchStores[--i]);
      return text;
    }
  }
  open_ = true;
  opened_ = std::chrono::steady_clock::now();
  return {};
}

bool ReceiveBatch::Due() const {
  return open_ && (messages_.size() >= kBatchMessages || std::chrono::steady_clock::now() - opened_ >= kBatchAge);
}

void ReceiveBatch::Cancel(size_t from) {
  for (size_t i = kBatchStores.size(); i > from;) stores_.CancelWrites(kBatchStores[--i]);
  open_ = false;
}

std::string ReceiveBatch::Commit(std::vector<BatchedMessage>& committed, std::vector<BatchedMessage>& lost) {
  committed.clear();
  lost.clear();
  if (!open_) return {};
  std::string failure;
  for (size_t i = 0; i < kBatchStores.size() && failure.empty(); ++i) {
    if (stores_.CommitWrites(kBatchStores[i])) continue;
    failure = core::StoreWriteFailureText(stores_.PathOf(kBatchStores[i]), stores_.LastWriteError(kBatchStores[i]));
    Cancel(i + 1);
  }
  open_ = false;
  (failure.empty() ? committed : lost).swap(messages_);
  messages_.clear();
  return failure;
}

}  // namespace vostrel::receive
