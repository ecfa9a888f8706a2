#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vostrel::core {
class StoreSet;
}

namespace vostrel::receive {

// A message stored inside the open batch.
struct BatchedMessage {
  int64_t number;
  std::string id;
  int64_t mail_record;  // its position in the mail store
};

// Messages stored in one transaction per store, committed together: a few
// durable commits per batch instead of three per message. Each message is a
// savepoint inside the batch (see StoreReceivedMessage). The batch commits
// the attachment store, then the mail store, then the seen store, each on
// disk before the next begins, so a crash between them leaves only records
// without a seen record, which the next run removes and fetches again.
class ReceiveBatch {
 public:
  explicit ReceiveBatch(core::StoreSet& stores) : stores_(stores) {}
  ~ReceiveBatch();
  ReceiveBatch(const ReceiveBatch&) = delete;
  ReceiveBatch& operator=(const ReceiveBatch&) = delete;

  // Opens the batch unless it is open; else the failure text ("file：why").
  std::string Open();
  bool IsOpen() const { return open_; }
  void Add(BatchedMessage message) { messages_.push_back(std::move(message)); }
  // Enough messages, or the batch has been open long enough.
  bool Due() const;
  // Makes the batch durable and closes it, handing over its messages in
  // `committed`. The failure text when a commit failed; the messages not
  // committed are then in `lost`, to be fetched again by a later run.
  std::string Commit(std::vector<BatchedMessage>& committed, std::vector<BatchedMessage>& lost);

 private:
  core::StoreSet& stores_;
  bool open_ = false;
  std::chrono::steady_clock::time_point opened_;
  std::vector<BatchedMessage> messages_;
};

}  // namespace vostrel::receive
