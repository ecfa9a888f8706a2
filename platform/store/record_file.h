#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/field.h"

namespace vostrel::store {

// Why a store file did not open or could not be made.
enum class OpenError {
  kNone,
  kMissing,
  kNotAStore,      // empty, not SQLite, or SQLite without store tables
  kHeldElsewhere,  // another process has it open
  kHeldHere,       // a handle of this process has it open (it cannot be replaced)
  kReadOnlyFile,
  kReadOnlyFolder,  // the engine's side files cannot be written beside it
  kUnreadable,
};

// Why the last write through a handle failed.
enum class WriteError { kOther, kDiskFull, kReadOnly, kDamaged, kBusy, kIo };

enum class Access {
  // Reading and writing; no other process may open the file meanwhile.
  kReadWrite,
  // Reading a consistent state without changing any file; refused while a
  // writer in another process holds the file.
  kReadOnly,
};

// One store file: its field list and its records in order, each with a
// deletion mark. Records are addressed by position (0 .. Count()-1). A write
// that returns true is on disk and survives a crash of the process.
class RecordFile {
 public:
  // Opens an existing store file. Gives nullptr, and the reason in `error`,
  // for a file that is missing, empty, not SQLite, SQLite without store
  // tables, or held by another process (a writer waits up to two seconds for
  // it to let go). Handles of one process share the file; across processes a
  // writer excludes everyone else and readers admit each other. Reads in
  // quick succession share one snapshot of the file, renewed at least every
  // 100 ms and before every write through this object, so another handle's
  // write shows here within that time.
  static std::unique_ptr<RecordFile> Open(const std::string& path, Access access = Access::kReadWrite,
                                          OpenError* error = nullptr);

  // Writes a new, empty store file with these fields. An existing file is
  // replaced only when `replace` is true, and never while it is open here or
  // in another process.
  static bool Create(const std::string& path, const std::vector<FieldDef>& fields, bool replace,
                     OpenError* error = nullptr);
  // Removes a store file together with the side files the engine keeps
  // beside it; a missing file is no error. Refused while a handle of this
  // process or another process has the file open.
  static bool Remove(const std::string& path);

  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  const std::vector<FieldDef>& Fields() const;
  // Index into Fields() of the named field (exact name), or -1.
  int FieldIndex(const std::string& name) const;
  int64_t Count() const;

  // One field of one record, without loading the others. Out-of-range
  // positions give the field's empty value.
  FieldValue Read(int64_t position, int field) const;
  bool IsMarked(int64_t position) const;
  // The first position at or after `from` whose field equals `value` exactly,
  // or -1. Backed by an index on that field, made on first use; the answer is
  // the one a record-by-record scan gives.
  int64_t FindEqual(int field, const FieldValue& value, int64_t from) const;

  // Appends a record: value i goes to field i; a value left out (nullopt) and
  // every field past the last value keep the field's empty value.
  bool Append(const std::vector<std::optional<FieldValue>>& values);
  // Replaces the fields of a record in order; fields past the last value keep theirs.
  bool Modify(int64_t position, const std::vector<FieldValue>& values);
  bool Write(int64_t position, int field, const FieldValue& value);
  bool Mark(int64_t position);
  // Removes every marked record for good.
  bool Purge();
  // Writes a new store file (replacing one of that name) with the same fields
  // holding copies of the records at these positions, in the order given;
  // values go across as stored. Refused between Begin and Commit, and by a
  // handle that only reads. A copy that fails leaves no file.
  bool CopyTo(const std::string& path, const std::vector<int64_t>& positions) const;

  // After a write that returned false: why.
  WriteError LastWriteError() const;

  // Several writes as one unit: all of them reach the file, or none. A Begin
  // inside another opens a level within it: its Commit keeps the level's
  // writes in the enclosing one, its Rollback undoes only them, and the
  // enclosing level stays open either way. The outermost Commit puts every
  // kept write on disk; the outermost Rollback drops them all. A Commit that
  // fails closes its level with its writes undone. Should the engine lose the
  // outermost transaction (a full disk, an I/O error), every write and Commit
  // fails from then on, at any level, until the outermost level is closed.
  bool Begin();
  bool Commit();
  void Rollback();

  // The values of several fields (indexes into Fields()) for the records at
  // positions first .. first+count-1, in one read instead of one per field
  // and record: one row per record, positions past the last left out, each
  // row holding the values in the order the fields are given. A value is the
  // one Read gives for that position and field.
  std::vector<std::vector<FieldValue>> ReadColumns(int64_t first, int64_t count,
                                                   const std::vector<int>& fields) const;

 private:
  struct Impl;
  explicit RecordFile(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vostrel::store
