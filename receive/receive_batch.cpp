#include "receive/receive_batch.h"

#include "receive/store_message.h"

namespace vostrel::receive {
namespace {

// A batch ends after this many messages or this long, whichever comes first:
// long enough that commits are rare, short enough that a crash costs little
// to fetch again and that the window's other commands wait little.
constexpr size_t kBatchMessages = 500;
constexpr std::chrono::milliseconds kBatchAge{200};

}  // namespace

ReceiveBatch::~ReceiveBatch() {
  if (open_) CancelReceiveStores(stores_);
}

std::string ReceiveBatch::Open() {
  if (open_) return {};
  if (std::string text = BeginReceiveStores(stores_); !text.empty()) return text;
  open_ = true;
  opened_ = std::chrono::steady_clock::now();
  return {};
}

bool ReceiveBatch::Due() const {
  return open_ && (messages_.size() >= kBatchMessages || std::chrono::steady_clock::now() - opened_ >= kBatchAge);
}

std::string ReceiveBatch::Commit(std::vector<BatchedMessage>& committed, std::vector<BatchedMessage>& lost) {
  committed.clear();
  lost.clear();
  if (!open_) return {};
  const std::string failure = CommitReceiveStores(stores_);
  open_ = false;
  (failure.empty() ? committed : lost).swap(messages_);
  return failure;
}

}  // namespace vostrel::receive
