/*
 * Keeps one flock-based hold per file per process, found by device and inode in a process-wide
 * registry of weak pointers, so that every handle of the process on a file shares one descriptor
 * and one lock. Take reuses a live hold, raising a shared one to exclusive when asked, or opens a
 * read-only descriptor and retries a non-blocking lock until its wait runs out. When the last
 * shared pointer goes, the destructor drops the registry entry and closes the descriptor, which
 * releases the lock. Join and Leave tell each handle whether it may spill pages, which is allowed
 * only while it is alone.
 */
#include "platform/store/file_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace vostrel::store {
namespace {

using FileKey = std::pair<unsigned long long, unsigned long long>;

struct Registry {
  std::mutex mutex;
  // Weak pointers, so that the registry never keeps a hold alive; `mutex` guards this map.
  std::map<FileKey, std::weak_ptr<FileHold>> holds;
  pid_t owner = getpid();
};

// A child made by fork() inherits the parent's descriptors and with them its
// locks; it is another process all the same and must take holds of its own.
Registry& TheRegistry() {
  static Registry registry;
  // In a forked child the parent's entries are dropped, so the child's first Take opens and locks
  // a descriptor of its own.
  if (registry.owner != getpid()) {
    registry.holds.clear();
    registry.owner = getpid();
  }
  return registry;
}

bool KeyOf(const std::string& path, FileKey& key, FileHold::Result& result) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    result = errno == ENOENT ? FileHold::Result::kMissing : FileHold::Result::kFailed;
    return false;
  }
  // Keyed by device and inode, so two paths to the same file share one hold.
  key = {static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
  return true;
}

// Tries the lock until it is granted or the wait is over.
FileHold::Result LockWithin(int descriptor, FileHold::Kind kind, int wait_ms) {
  // LOCK_NB makes each try return at once; the loop does the waiting. With wait_ms 0 there is one
  // try, and the deadline has already passed, giving kHeldElsewhere.
  const int operation = (kind == FileHold::Kind::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    if (flock(descriptor, operation) == 0) return FileHold::Result::kHeld;
    if (errno != EWOULDBLOCK && errno != EINTR) return FileHold::Result::kFailed;
    if (std::chrono::steady_clock::now() >= deadline) return FileHold::Result::kHeldElsewhere;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

FileHold::FileHold(unsigned long long device, unsigned long long inode, int descriptor, Kind kind)
    : device_(device), inode_(inode), descriptor_(descriptor), kind_(kind) {}

FileHold::~FileHold() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto found = registry.holds.find({device_, inode_});
  // A Take may already have registered a newer hold under this key, so the entry goes only if it
  // is expired.
  if (found != registry.holds.end() && found->second.expired()) registry.holds.erase(found);
  // Closing our own description releases the lock; the callers close SQLite first.
  close(descriptor_);
}

std::shared_ptr<FileHold> FileHold::Take(const std::string& path, Kind kind, int wait_ms, Result& result) {
  FileKey key;
  if (!KeyOf(path, key, result)) return nullptr;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // The index operator inserts an empty entry for a new key, and lock() then gives null.
  if (auto held = registry.holds[key].lock()) {
    if (kind == Kind::kExclusive && held->kind_ == Kind::kShared) {
      // The upgrade uses the hold's own descriptor, since a second descriptor's flock would
      // conflict with the first.
      result = LockWithin(held->descriptor_, Kind::kExclusive, wait_ms);
      if (result != Result::kHeld) return nullptr;
      held->kind_ = Kind::kExclusive;
    }
    result = Result::kHeld;
    return held;
  }
  // Only now, with no handle of ours on the file, may a descriptor be opened
  // and closed again without touching SQLite's locks.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    result = errno == ENOENT ? Result::kMissing : Result::kFailed;
    return nullptr;
  }
  result = LockWithin(descriptor, kind, wait_ms);
  if (result != Result::kHeld) {
    close(descriptor);
    return nullptr;
  }
  // The constructor is private, hence `new` rather than make_shared.
  std::shared_ptr<FileHold> hold(new FileHold(key.first, key.second, descriptor, kind));
  registry.holds[key] = hold;
  result = Result::kHeld;
  return hold;
}

void FileHold::Join(Sharer* sharer) {
  sharers_.push_back(sharer);
  const bool alone = sharers_.size() == 1;
  for (Sharer* each : sharers_) each->AllowSpill(alone);
}

void FileHold::Leave(Sharer* sharer) {
  std::erase(sharers_, sharer);
  // Once a single handle remains, it may spill again.
  if (sharers_.size() == 1) sharers_.front()->AllowSpill(true);
}

void FileHold::EndOthersReading(const Sharer* self) {
  for (Sharer* each : sharers_)
    if (each != self) each->EndReading();
}

bool FileHold::HeldHere(const std::string& path) {
  FileKey key;
  Result ignored;
  if (!KeyOf(path, key, ignored)) return false;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto found = registry.holds.find(key);
  return found != registry.holds.end() && !found->second.expired();
}

}  // namespace vostrel::store
