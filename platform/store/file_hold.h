#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vostrel::store {

// Keeps other processes away from a store file while this process uses it.
//
// SQLite coordinates processes with POSIX record locks, and the kernel drops
// all of a process's POSIX locks on a file when any descriptor of that file is
// closed — a file dialog that merely peeks at the folder is enough. Another
// process then believes nobody uses the file, checkpoints and deletes its WAL
// under us, and later writes vanish. A `flock` lock belongs to its own open
// file description instead: closing another descriptor leaves it alone, and
// the kernel releases it when the process dies, even by `kill -9`.
//
// One hold per file per process, shared by every handle of the process: a
// second `flock` from the same process on a new descriptor would conflict
// with the first, and closing a descriptor of ours while SQLite still has the
// file open would drop SQLite's own locks.
class FileHold {
 public:
  enum class Kind { kShared, kExclusive };
  enum class Result { kHeld, kHeldElsewhere, kMissing, kFailed };

  // Takes or joins this process's hold on the file. An exclusive hold keeps
  // every other process out; shared holds admit each other. Waits up to
  // `wait_ms` for another process to let go.
  static std::shared_ptr<FileHold> Take(const std::string& path, Kind kind, int wait_ms, Result& result);
  // Whether some handle of this process holds the file.
  static bool HeldHere(const std::string& path);

  // A handle of this process on the file. Under a rollback journal an open
  // read transaction of one handle stops another's commit, and the process
  // runs its handles on one thread, so the second would wait in vain: a
  // handle ends the others' read transactions before it writes. A handle
  // alone on the file may also spill a large transaction's pages to the file
  // before it commits; with others about, that would lock them out of
  // reading until the commit, so it keeps the pages in memory instead.
  class Sharer {
   public:
    virtual void EndReading() = 0;
    virtual void AllowSpill(bool allowed) = 0;

   protected:
    ~Sharer() = default;
  };
  void Join(Sharer* sharer);
  void Leave(Sharer* sharer);
  // Ends the read transactions of every handle but `self`.
  void EndOthersReading(const Sharer* self);

  ~FileHold();
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;

 private:
  FileHold(unsigned long long device, unsigned long long inode, int descriptor, Kind kind);
  unsigned long long device_;
  unsigned long long inode_;
  int descriptor_;
  Kind kind_;
  std::vector<Sharer*> sharers_;
};

}  // namespace vostrel::store
