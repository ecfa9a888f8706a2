#include "platform/store/record_file.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <span>
#include <system_error>

#include "platform/store/file_hold.h"
#include "platform/store/sqlite_handle.h"
#include "platform/store/store_schema.h"
#include "platform/store/value_binding.h"

namespace vostrel::store {
namespace {

void RemoveFileAndJournals(const std::string& path) {
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(path + suffix, ignored);
}

// Reads run against a memory map of the file and keep the short rows of a
// large store cached; neither changes what reaches the disk.
void TuneConnection(sqlite3* db) {
  Execute(db, "PRAGMA mmap_size=268435456");
  Execute(db, "PRAGMA cache_size=-16384");
}

// The rollback journal writes a changed value once, into the file, where a
// log writes it twice (log, then file). Each commit syncs the journal twice,
// the folder, the file, and the journal again once it is emptied.
constexpr const char* kJournalMode = "TRUNCATE";

// How long a burst of reads may share one read transaction.
constexpr std::chrono::milliseconds kSnapshotAge{100};

// How long a writer waits for another process to let go of a file (a store
// tool reading it, say) before it gives up.
constexpr int kWriterWaitMs = 2000;

void Report(OpenError* error, OpenError reason) {
  if (error) *error = reason;
}

OpenError HoldError(FileHold::Result result) {
  switch (result) {
    case FileHold::Result::kHeld: return OpenError::kNone;
    case FileHold::Result::kHeldElsewhere: return OpenError::kHeldElsewhere;
    case FileHold::Result::kMissing: return OpenError::kMissing;
    case FileHold::Result::kFailed: break;
  }
  return OpenError::kUnreadable;
}

std::shared_ptr<FileHold> HoldFor(const std::string& path, Access access, OpenError* error) {
  FileHold::Result result;
  auto hold = access == Access::kReadWrite ? FileHold::Take(path, FileHold::Kind::kExclusive, kWriterWaitMs, result)
                                           : FileHold::Take(path, FileHold::Kind::kShared, 0, result);
  Report(error, HoldError(result));
  return hold;
}

// An exclusive hold on a file about to be replaced or removed, so that no
// other process opens it meanwhile. Refused while a handle of this process
// or another process uses it: its writes would be lost.
std::shared_ptr<FileHold> HoldToReplace(const std::string& path, OpenError* error) {
  if (FileHold::HeldHere(path)) {
    Report(error, OpenError::kHeldHere);
    return nullptr;
  }
  FileHold::Result result;
  auto hold = FileHold::Take(path, FileHold::Kind::kExclusive, 0, result);
  if (!hold) Report(error, HoldError(result));
  return hold;
}

// A URI that opens the file for reading only and writes no side file: with a
// log left by a writer, its index is not rebuilt in place (as a read-only
// connection otherwise would); without one, none is made. The shared hold
// keeps writers away meanwhile, so the file cannot change under the reader.
std::string ReadOnlyUri(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : std::filesystem::absolute(path).string()) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20) {
      static const char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    } else {
      uri += static_cast<char>(c);
    }
  }
  std::error_code ignored;
  const bool has_log = std::filesystem::file_size(path + "-wal", ignored) > 0 && !ignored;
  return uri + (has_log ? "?mode=ro&readonly_shm=1" : "?mode=ro&immutable=1");
}

// Whether a writer died in the middle of a transaction, leaving the file
// partly changed and the old pages in its journal (SQLite's own test: a
// journal whose first byte is not zero; an emptied or reset one starts with
// zero or is empty).
bool HotJournal(const std::string& path) {
  std::ifstream journal(path + "-journal", std::ios::binary);
  char first = 0;
  return journal.get(first) && first != 0;
}

// A hot journal must be played back before the file reads right, which a
// reader may not do to the store itself: it reads a private copy of the
// file and its journal instead, played back there and removed when the
// handle closes.
struct PrivateCopy {
  std::filesystem::path folder;

  ~PrivateCopy() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }

  // The copy's file name, or empty when it could not be made.
  std::string Make(const std::string& path) {
    std::string name = (std::filesystem::temp_directory_path() / "store-read-XXXXXX").string();
    if (!mkdtemp(name.data())) return {};
    folder = name;
    const std::string copy = (folder / "store").string();
    std::error_code failed;
    std::filesystem::copy_file(path, copy, failed);
    if (!failed) std::filesystem::copy_file(path + "-journal", copy + "-journal", failed);
    return failed ? std::string() : copy;
  }
};

bool FolderWritable(const std::string& path) {
  const auto folder = std::filesystem::absolute(path).parent_path();
  return access(folder.c_str(), W_OK) == 0;
}

}  // namespace

struct RecordFile::Impl : FileHold::Sharer {
  // Declared first, so that they go only after the connection is closed.
  std::shared_ptr<FileHold> hold;
  PrivateCopy private_copy;
  DbHandle db;
  bool sharing = false;  // joined the hold's handles

  ~Impl() {
    if (sharing) hold->Leave(this);
  }
  void EndReading() override { LeaveSnapshot(); }
  void AllowSpill(bool allowed) override {
    Execute(db.get(), allowed ? "PRAGMA cache_spill=ON" : "PRAGMA cache_spill=OFF");
  }

  std::vector<FieldDef> fields;
  std::vector<int64_t> ids;  // record ids in store order; position = index
  mutable std::vector<Statement> read_field;  // one prepared read per field
  mutable Statement read_value;
  mutable Statement read_marked;
  Statement append;
  Statement store_value;
  Statement drop_values;
  Statement mark;
  Statement marked_ids;
  Statement delete_marked;
  std::vector<Statement> write_field;      // per field, made on first use
  std::vector<Statement> modify_fields;    // per count of fields set, made on first use
  mutable std::vector<Statement> find_equal;  // per field: value, then empty value or NULL
  // The last query of ReadColumns, kept while the same columns are asked
  // for: a listing and each row added after it ask for the same ones.
  mutable Statement read_columns;
  mutable std::string read_columns_sql;
  // Transaction control, prepared once: a message's writes run several units.
  mutable Statement begin_read;
  Statement begin_write;
  mutable Statement commit;  // ends a read snapshot too
  Statement rollback;
  Statement savepoint;
  Statement release;
  Statement rollback_to;
  mutable std::vector<bool> indexed;  // fields whose equality index is known to exist
  mutable bool snapshot_open = false;
  mutable std::chrono::steady_clock::time_point snapshot_start;

  // One per open Begin, the outermost first: where the records stood when it
  // began, so that undoing it puts the positions back.
  struct Level {
    size_t count;
    uint64_t purges;
  };
  std::vector<Level> levels;
  uint64_t purges = 0;  // purges so far; positions before one cannot be put back by count
  // Set once the outermost transaction is gone while levels are still open.
  bool lost = false;
  int lost_because = SQLITE_OK;

  // Reads outside a transaction share one read transaction for up to
  // kSnapshotAge: each transaction of its own would cost SQLite's lock
  // system calls, which are most of a small read. A read thus sees every
  // write of another process committed before its burst of reads began.
  void EnterSnapshot() const {
    if (!levels.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    if (snapshot_open && now - snapshot_start < kSnapshotAge) return;
    LeaveSnapshot();
    snapshot_open = Done(begin_read);
    snapshot_start = now;
  }

  // Every write starts from the newest state and commits on its own.
  void LeaveSnapshot() const {
    if (snapshot_open) Done(commit);
    snapshot_open = false;
  }

  // Before a write takes or commits its transaction: no read transaction of
  // this process may stand in its way.
  void ClearWay() const {
    LeaveSnapshot();
    hold->EndOthersReading(this);
  }

  // Runs a prepared statement that gives no rows.
  static bool Done(Statement& stmt) {
    const bool done = stmt.Step() == SQLITE_DONE;
    stmt.Reset();
    return done;
  }

  bool LoadIds() {
    ids.clear();
    Statement query(db.get(), std::string("SELECT id FROM ") + kRecordsTable + " ORDER BY id");
    if (!query.ok()) return false;
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(query.get(), 0));
    return rc == SQLITE_DONE;
  }

  bool Prepare() {
    const std::string columns = ColumnList(fields.size());
    if (!Statement(db.get(), "SELECT id, marked, " + columns + " FROM " + kRecordsTable + " LIMIT 0").ok())
      return false;
    for (size_t i = 0; i < fields.size(); ++i)
      read_field.emplace_back(db.get(), "SELECT " + Column(static_cast<int>(i)) + " FROM " + kRecordsTable +
                                            " WHERE id=?");
    std::string slots;
    for (size_t i = 0; i < fields.size(); ++i) slots += ",?";
    const std::string values_table = kValuesTable;
    append = Statement(db.get(), std::string("INSERT INTO ") + kRecordsTable + " (marked," + columns +
                                     ") VALUES (0" + slots + ")");
    read_value = Statement(db.get(), "SELECT value FROM " + values_table + " WHERE key=?");
    read_marked = Statement(db.get(), std::string("SELECT marked FROM ") + kRecordsTable + " WHERE id=?");
    store_value = Statement(db.get(), "INSERT OR REPLACE INTO " + values_table + " (key,value) VALUES (?,?)");
    drop_values = Statement(db.get(), "DELETE FROM " + values_table + " WHERE key BETWEEN ? AND ?");
    const std::string records = kRecordsTable;
    mark = Statement(db.get(), "UPDATE " + records + " SET marked=1 WHERE id=?");
    marked_ids = Statement(db.get(), "SELECT id FROM " + records + " WHERE marked<>0");
    delete_marked = Statement(db.get(), "DELETE FROM " + records + " WHERE marked<>0");
    write_field.resize(fields.size());
    modify_fields.resize(fields.size());
    find_equal.resize(2 * fields.size());
    begin_read = Statement(db.get(), "BEGIN");
    begin_write = Statement(db.get(), "BEGIN IMMEDIATE");
    commit = Statement(db.get(), "COMMIT");
    rollback = Statement(db.get(), "ROLLBACK");
    savepoint = Statement(db.get(), "SAVEPOINT unit");
    release = Statement(db.get(), "RELEASE unit");
    rollback_to = Statement(db.get(), "ROLLBACK TO unit");
    for (const Statement* stmt : {&append, &read_value, &read_marked, &store_value, &drop_values, &mark, &marked_ids,
                                  &delete_marked, &begin_read, &begin_write, &commit, &rollback, &savepoint,
                                  &release, &rollback_to})
      if (!stmt->ok()) return false;
    return true;
  }

  // A statement of `cache` made from `sql` on first use.
  template <typename Cache>
  Statement& Cached(Cache& cache, size_t slot, const std::string& sql) const {
    if (!cache[slot].ok()) cache[slot] = Statement(db.get(), sql);
    return cache[slot];
  }

  Statement& WriteFieldStatement(int field) {
    return Cached(write_field, field,
                  std::string("UPDATE ") + kRecordsTable + " SET " + Column(field) + "=? WHERE id=?");
  }

  Statement& ModifyStatement(size_t count) {
    std::string sql = std::string("UPDATE ") + kRecordsTable + " SET ";
    for (size_t i = 0; i < count; ++i) sql += (i ? "," : "") + Column(static_cast<int>(i)) + "=?";
    return Cached(modify_fields, count - 1, sql + " WHERE id=?");
  }

  // A field left out when its record was added holds NULL, which reads as
  // the empty value, so a search for the empty value takes NULL too.
  Statement& FindStatement(int field, bool empty) const {
    const std::string column = Column(field);
    const std::string match = empty ? "(" + column + "=? OR " + column + " IS NULL)" : column + "=?";
    return Cached(find_equal, 2 * field + (empty ? 1 : 0),
                  "SELECT id FROM " + std::string(kRecordsTable) + " WHERE " + match + " AND id>=? ORDER BY id");
  }

  // Whether writes may go on. Once SQLite has dropped the outermost
  // transaction by itself (as it may on a full disk or an I/O error), a
  // write now would commit on its own, outside the unit its caller opened,
  // so every write fails until the outermost level is closed.
  bool TransactionHeld() {
    if (levels.empty()) return true;
    if (!lost && sqlite3_get_autocommit(db.get())) Lose();
    if (lost) last_failure = lost_because;
    return !lost;
  }

  void Lose() {
    lost = true;
    lost_because = last_failure != SQLITE_OK ? last_failure : SQLITE_ABORT;
    indexed.clear();
    LoadIds();
  }

  // Opens a level: the outermost takes the write lock first, so that a
  // concurrent writer makes us wait rather than fail.
  bool OpenLevel() {
    if (levels.empty()) ClearWay();
    if (levels.empty() ? !Noted(Done(begin_write)) : !TransactionHeld() || !Noted(Done(savepoint))) return false;
    levels.push_back({ids.size(), purges});
    return true;
  }

  // Closes the innermost level, keeping its writes: the outermost puts them on disk.
  bool CloseLevel() {
    if (!TransactionHeld()) return false;
    if (levels.size() == 1) ClearWay();
    if (!Noted(Done(levels.size() == 1 ? commit : release))) return false;
    levels.pop_back();
    return true;
  }

  // Closes the innermost level with its writes undone.
  void UndoLevel() {
    const Level level = levels.back();
    levels.pop_back();
    indexed.clear();  // an index made within the level is gone with it
    if (levels.empty()) {
      if (!sqlite3_get_autocommit(db.get())) Done(rollback);
      lost = false;
      lost_because = SQLITE_OK;
      LoadIds();
      return;
    }
    if (lost) return;
    if (!Done(rollback_to) || !Done(release) || sqlite3_get_autocommit(db.get())) {
      Lose();
      return;
    }
    if (level.purges == purges) {
      ids.resize(level.count);
    } else {
      LoadIds();
    }
  }

  bool ValidPosition(int64_t position) const {
    return position >= 0 && position < static_cast<int64_t>(ids.size());
  }

  bool ValidValue(int field, const FieldValue& value) const {
    return field >= 0 && field < static_cast<int>(fields.size()) && HasType(value, fields[field].type);
  }

  // Runs one data-changing statement; outside a transaction it commits on its own.
  bool Run(Statement& stmt) {
    if (levels.empty()) ClearWay();
    if (!TransactionHeld()) {
      stmt.Reset();
      return false;
    }
    const bool done = stmt.Step() == SQLITE_DONE;
    if (!done) NoteFailure();
    stmt.Reset();
    return done;
  }

  // Why the last write failed, kept before a rollback overwrites it.
  int last_failure = SQLITE_OK;
  void NoteFailure() {
    if (last_failure == SQLITE_OK) last_failure = sqlite3_extended_errcode(db.get());
  }
  bool Noted(bool done) {
    if (!done) NoteFailure();
    return done;
  }

  // Runs several statements as one unit that takes effect whole or not at
  // all: a savepoint inside the caller's transaction, else a transaction of
  // its own (taking the write lock first, so that a concurrent writer makes
  // us wait rather than fail) that is on disk when this returns true.
  template <typename Steps>
  bool AsUnit(Steps steps) {
    if (!OpenLevel()) return false;
    if (Noted(steps()) && CloseLevel()) return true;
    UndoLevel();
    return false;
  }

  FieldValue ReadById(int64_t id, int field) const {
    EnterSnapshot();
    const FieldType type = fields[field].type;
    Statement& read = read_field[field];
    sqlite3_bind_int64(read.get(), 1, id);
    FieldValue value = EmptyValue(type);
    if (read.Step() == SQLITE_ROW) {
      // Read while the row statement is still active, so both come from one snapshot.
      value = HoldsOutOfLine(read.get(), 0, type) ? ReadOutOfLine(id, field) : ColumnValue(read.get(), 0, type);
    }
    read.Reset();
    return value;
  }

  FieldValue ReadOutOfLine(int64_t id, int field) const {
    sqlite3_bind_int64(read_value.get(), 1, ValueKey(id, field));
    const FieldType type = fields[field].type;
    FieldValue value = read_value.Step() == SQLITE_ROW ? ColumnValue(read_value.get(), 0, type) : EmptyValue(type);
    read_value.Reset();
    return value;
  }

  // Drops the out-of-line values of fields first .. last of a record.
  bool DropValues(int64_t id, int first, int last) {
    sqlite3_bind_int64(drop_values.get(), 1, ValueKey(id, first));
    sqlite3_bind_int64(drop_values.get(), 2, ValueKey(id, last));
    return Run(drop_values);
  }

  // Stores the long ones among values given for fields first, first+1, ...
  template <typename Values>
  bool StoreLongValues(int64_t id, int first, const Values& values) {
    for (size_t i = 0; i < values.size(); ++i) {
      const FieldValue* value = Get(values[i]);
      if (!value || !IsOutOfLine(*value)) continue;
      sqlite3_bind_int64(store_value.get(), 1, ValueKey(id, first + static_cast<int>(i)));
      if (!BindValue(store_value.get(), 2, *value) || !Run(store_value)) {
        store_value.Reset();
        return false;
      }
    }
    return true;
  }

  static const FieldValue* Get(const FieldValue& value) { return &value; }
  static const FieldValue* Get(const std::optional<FieldValue>& value) { return value ? &*value : nullptr; }

  // Copies the records at these positions, in that order, into the empty
  // store at `path`, attached to this connection for the time: each value
  // goes across as stored, never read out and written back. The copy is new
  // and nobody else's until CopyTo returns, and a failed one is removed, so
  // it is filled without a journal and left to the system to write out. Its
  // pages are large enough to hold a message-sized value whole, instead of
  // in a chain of small overflow pages, each written on its own.
  bool CopyRecords(const std::string& path, const std::vector<int64_t>& positions) const {
    LeaveSnapshot();
    Statement attach(db.get(), "ATTACH DATABASE ? AS copy");
    if (!attach.ok() || sqlite3_bind_text(attach.get(), 1, path.c_str(), -1, SQLITE_TRANSIENT) != SQLITE_OK ||
        attach.Step() != SQLITE_DONE)
      return false;
    attach.Reset();
    // A file in rollback-journal mode, as a writer opens it.
    const bool done = Execute(db.get(), "PRAGMA copy.journal_mode=OFF") &&
                      Execute(db.get(), "PRAGMA copy.page_size=65536") && Execute(db.get(), "VACUUM copy") &&
                      Execute(db.get(), "PRAGMA copy.synchronous=OFF") && FillCopy(positions);
    Execute(db.get(), "DETACH DATABASE copy");
    return done;
  }

  bool FillCopy(const std::vector<int64_t>& positions) const {
    const std::string columns = ColumnList(fields.size());
    const std::string records = kRecordsTable;
    const std::string values = kValuesTable;
    Statement copy_row(db.get(), "INSERT INTO copy." + records + " (marked," + columns + ") SELECT 0," + columns +
                                     " FROM main." + records + " WHERE id=?");
    // A record's long values lie at consecutive keys from its first field's key.
    Statement copy_values(db.get(), "INSERT INTO copy." + values + " (key,value) SELECT key-?1+?2,value FROM main." +
                                        values + " WHERE key BETWEEN ?1 AND ?3");
    if (!copy_row.ok() || !copy_values.ok() || !Execute(db.get(), "BEGIN")) return false;
    const int last_field = static_cast<int>(fields.size()) - 1;
    for (int64_t position : positions) {
      const int64_t id = ids[position];
      sqlite3_bind_int64(copy_row.get(), 1, id);
      const bool row_copied = copy_row.Step() == SQLITE_DONE && sqlite3_changes(db.get()) == 1;
      copy_row.Reset();
      const int64_t copy_id = sqlite3_last_insert_rowid(db.get());
      sqlite3_bind_int64(copy_values.get(), 1, ValueKey(id, 0));
      sqlite3_bind_int64(copy_values.get(), 2, ValueKey(copy_id, 0));
      sqlite3_bind_int64(copy_values.get(), 3, ValueKey(id, last_field));
      const bool values_copied = row_copied && copy_values.Step() == SQLITE_DONE;
      copy_values.Reset();
      if (!values_copied) {
        Execute(db.get(), "ROLLBACK");
        return false;
      }
    }
    return Execute(db.get(), "COMMIT");
  }

  bool PurgeMarked() {
    std::vector<int64_t> purged;
    int rc;
    while ((rc = marked_ids.Step()) == SQLITE_ROW) purged.push_back(sqlite3_column_int64(marked_ids.get(), 0));
    marked_ids.Reset();
    if (rc != SQLITE_DONE) return false;
    for (int64_t id : purged)
      if (!DropValues(id, 0, static_cast<int>(fields.size()) - 1)) return false;
    return Run(delete_marked);
  }
};

RecordFile::RecordFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RecordFile::~RecordFile() {
  if (impl_ && !impl_->levels.empty() && !sqlite3_get_autocommit(impl_->db.get())) impl_->Done(impl_->rollback);
  if (impl_) impl_->LeaveSnapshot();
}

std::unique_ptr<RecordFile> RecordFile::Open(const std::string& path, Access access, OpenError* error) {
  auto impl = std::make_unique<Impl>();
  impl->hold = HoldFor(path, access, error);
  if (!impl->hold) return nullptr;
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored) || std::filesystem::file_size(path, ignored) == 0) {
    Report(error, OpenError::kNotAStore);
    return nullptr;
  }
  const bool writing = access == Access::kReadWrite;
  // The engine's log and index files are made beside the store, even to read it.
  if (writing && !FolderWritable(path)) {
    Report(error, OpenError::kReadOnlyFolder);
    return nullptr;
  }
  const bool played_back = !writing && HotJournal(path);
  if (played_back) {
    const std::string copy = impl->private_copy.Make(path);
    if (copy.empty()) {
      Report(error, OpenError::kUnreadable);
      return nullptr;
    }
    impl->db = OpenDatabase(copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX);
  } else {
    impl->db = writing ? OpenDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX)
                       : OpenDatabase(ReadOnlyUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX);
  }
  // Reading the file plays back a hot journal, or the log a writer left.
  if (!impl->db || !IsStoreDatabase(impl->db.get()) || !LoadFields(impl->db.get(), impl->fields) ||
      !impl->Prepare()) {
    Report(error, OpenError::kNotAStore);
    return nullptr;
  }
  if (played_back) Execute(impl->db.get(), "PRAGMA query_only=ON");  // it reads, as asked
  if (writing) {
    // SQLite quietly opens a file it may not write for reading only.
    if (sqlite3_db_readonly(impl->db.get(), "main") == 1) {
      Report(error, OpenError::kReadOnlyFile);
      return nullptr;
    }
    // FULL sync: a commit that returned is on disk before we report success.
    // A file in log mode, as earlier versions wrote them, is put in journal
    // mode: its log was played into the file when it was read above, and
    // the exclusive hold means no other connection can be using the log.
    // Should the change fail, the file stays in log mode, as sound, only
    // slower.
    impl->hold->EndOthersReading(nullptr);
    Execute(impl->db.get(), std::string("PRAGMA journal_mode=") + kJournalMode);
    Execute(impl->db.get(), "PRAGMA synchronous=FULL");
  }
  TuneConnection(impl->db.get());
  if (!impl->LoadIds()) {
    Report(error, OpenError::kUnreadable);
    return nullptr;
  }
  impl->hold->Join(impl.get());
  impl->sharing = true;
  Report(error, OpenError::kNone);
  return std::unique_ptr<RecordFile>(new RecordFile(std::move(impl)));
}

bool RecordFile::Create(const std::string& path, const std::vector<FieldDef>& fields, bool replace,
                        OpenError* error) {
  std::error_code ignored;
  Report(error, OpenError::kUnreadable);
  if (fields.empty()) return false;
  std::shared_ptr<FileHold> old_file;
  if (std::filesystem::exists(path, ignored)) {
    if (!replace) return false;
    old_file = HoldToReplace(path, error);
    if (!old_file) return false;
  }
  RemoveFileAndJournals(path);
  DbHandle db = OpenDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db || !CreateTables(db.get(), fields)) {
    db.reset();
    RemoveFileAndJournals(path);
    return false;
  }
  Report(error, OpenError::kNone);
  return true;
}

bool RecordFile::Remove(const std::string& path) {
  std::error_code ignored;
  // Held while the files go, so that no other process opens them meanwhile.
  std::shared_ptr<FileHold> hold;
  if (std::filesystem::exists(path, ignored)) {
    hold = HoldToReplace(path, nullptr);
    if (!hold) return false;
  }
  RemoveFileAndJournals(path);
  return !std::filesystem::exists(path, ignored);
}

const std::vector<FieldDef>& RecordFile::Fields() const { return impl_->fields; }

int RecordFile::FieldIndex(const std::string& name) const {
  for (size_t i = 0; i < impl_->fields.size(); ++i)
    if (impl_->fields[i].name == name) return static_cast<int>(i);
  return -1;
}

int64_t RecordFile::Count() const { return static_cast<int64_t>(impl_->ids.size()); }

FieldValue RecordFile::Read(int64_t position, int field) const {
  if (field < 0 || field >= static_cast<int>(impl_->fields.size())) return std::string();
  if (!impl_->ValidPosition(position)) return EmptyValue(impl_->fields[field].type);
  return impl_->ReadById(impl_->ids[position], field);
}

bool RecordFile::IsMarked(int64_t position) const {
  if (!impl_->ValidPosition(position)) return false;
  impl_->EnterSnapshot();
  Statement& query = impl_->read_marked;
  sqlite3_bind_int64(query.get(), 1, impl_->ids[position]);
  const bool marked = query.Step() == SQLITE_ROW && sqlite3_column_int(query.get(), 0) != 0;
  query.Reset();
  return marked;
}

int64_t RecordFile::FindEqual(int field, const FieldValue& value, int64_t from) const {
  if (!impl_->ValidValue(field, value) || from < 0 || from >= Count()) return -1;
  const std::string column = Column(field);
  if (impl_->indexed.size() <= static_cast<size_t>(field)) impl_->indexed.resize(impl_->fields.size());
  if (!impl_->indexed[field]) {
    impl_->ClearWay();
    impl_->indexed[field] = Execute(impl_->db.get(), "CREATE INDEX IF NOT EXISTS index_" + column + " ON " +
                                                         kRecordsTable + "(" + column + ",id)");
    impl_->EnterSnapshot();
  }
  // A long value matches on its length in the row; each such candidate is
  // then compared whole.
  Statement& query = impl_->FindStatement(field, value == EmptyValue(impl_->fields[field].type));
  if (!query.ok() || !BindRowValue(query.get(), 1, value)) {
    query.Reset();
    return -1;
  }
  sqlite3_bind_int64(query.get(), 2, impl_->ids[from]);
  const bool compare_whole = IsOutOfLine(value);
  int64_t position = -1;
  while (query.Step() == SQLITE_ROW) {
    const int64_t id = sqlite3_column_int64(query.get(), 0);
    if (compare_whole && impl_->ReadById(id, field) != value) continue;
    const auto found = std::lower_bound(impl_->ids.begin(), impl_->ids.end(), id);
    position = found != impl_->ids.end() && *found == id ? found - impl_->ids.begin() : -1;
    break;
  }
  query.Reset();
  return position;
}

bool RecordFile::Append(const std::vector<std::optional<FieldValue>>& values) {
  impl_->last_failure = SQLITE_OK;
  if (values.size() > impl_->fields.size()) return false;
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] && !impl_->ValidValue(static_cast<int>(i), *values[i])) return false;
  int64_t id = 0;
  const bool done = impl_->AsUnit([&] {
    Statement& append = impl_->append;
    for (size_t i = 0; i < values.size(); ++i) {
      if (values[i] && !BindRowValue(append.get(), static_cast<int>(i) + 1, *values[i])) {
        append.Reset();
        return false;
      }
    }
    if (!impl_->Run(append)) return false;
    id = sqlite3_last_insert_rowid(impl_->db.get());
    return impl_->StoreLongValues(id, 0, values);
  });
  if (done) impl_->ids.push_back(id);
  return done;
}

bool RecordFile::Modify(int64_t position, const std::vector<FieldValue>& values) {
  impl_->last_failure = SQLITE_OK;
  if (!impl_->ValidPosition(position) || values.empty() || values.size() > impl_->fields.size()) return false;
  for (size_t i = 0; i < values.size(); ++i)
    if (!impl_->ValidValue(static_cast<int>(i), values[i])) return false;
  Statement& update = impl_->ModifyStatement(values.size());
  const int64_t id = impl_->ids[position];
  return impl_->AsUnit([&] {
    for (size_t i = 0; i < values.size(); ++i) {
      if (!BindRowValue(update.get(), static_cast<int>(i) + 1, values[i])) {
        update.Reset();
        return false;
      }
    }
    sqlite3_bind_int64(update.get(), static_cast<int>(values.size()) + 1, id);
    return impl_->Run(update) && impl_->DropValues(id, 0, static_cast<int>(values.size()) - 1) &&
           impl_->StoreLongValues(id, 0, values);
  });
}

bool RecordFile::Write(int64_t position, int field, const FieldValue& value) {
  impl_->last_failure = SQLITE_OK;
  if (!impl_->ValidPosition(position) || !impl_->ValidValue(field, value)) return false;
  Statement& update = impl_->WriteFieldStatement(field);
  const int64_t id = impl_->ids[position];
  return impl_->AsUnit([&] {
    if (!BindRowValue(update.get(), 1, value)) {
      update.Reset();
      return false;
    }
    sqlite3_bind_int64(update.get(), 2, id);
    return impl_->Run(update) && impl_->DropValues(id, field, field) &&
           impl_->StoreLongValues(id, field, std::span<const FieldValue>(&value, 1));
  });
}

bool RecordFile::Mark(int64_t position) {
  impl_->last_failure = SQLITE_OK;
  if (!impl_->ValidPosition(position)) return false;
  sqlite3_bind_int64(impl_->mark.get(), 1, impl_->ids[position]);
  return impl_->Run(impl_->mark);
}

bool RecordFile::Purge() {
  impl_->last_failure = SQLITE_OK;
  const bool done = impl_->AsUnit([&] { return impl_->PurgeMarked(); });
  ++impl_->purges;
  impl_->LoadIds();
  return done;
}

bool RecordFile::CopyTo(const std::string& path, const std::vector<int64_t>& positions) const {
  for (int64_t position : positions)
    if (!impl_->ValidPosition(position)) return false;
  // Our own file is held here, so Create refuses to replace it with the copy.
  // The copy is attached to this connection, which SQLite allows only
  // outside a transaction.
  if (!impl_->levels.empty()) return false;
  if (!Create(path, impl_->fields, true)) return false;
  FileHold::Result result;
  const auto hold = FileHold::Take(path, FileHold::Kind::kExclusive, 0, result);
  if (hold && impl_->CopyRecords(path, positions)) return true;
  RemoveFileAndJournals(path);
  return false;
}

bool RecordFile::Begin() {
  impl_->last_failure = SQLITE_OK;
  return impl_->OpenLevel();
}

bool RecordFile::Commit() {
  impl_->last_failure = SQLITE_OK;
  if (impl_->levels.empty()) return false;
  if (impl_->CloseLevel()) return true;
  impl_->UndoLevel();
  return false;
}

void RecordFile::Rollback() {
  if (!impl_->levels.empty()) impl_->UndoLevel();
}

WriteError RecordFile::LastWriteError() const {
  switch (impl_->last_failure & 0xff) {
    case SQLITE_FULL: return WriteError::kDiskFull;
    case SQLITE_READONLY: return WriteError::kReadOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return WriteError::kDamaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return WriteError::kBusy;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return WriteError::kIo;
    default: return WriteError::kOther;
  }
}

std::vector<std::vector<FieldValue>> RecordFile::ReadColumns(int64_t first, int64_t count,
                                                             const std::vector<int>& fields) const {
  const int64_t total = Count();
  int64_t begin = 0, end = 0;
  if (count > 0 && first < total) {
    begin = std::max<int64_t>(first, 0);
    end = first < 0 ? std::clamp<int64_t>(first + count, 0, total) : first + std::min(count, total - first);
  }
  std::vector<bool> known;
  std::vector<FieldValue> empty;
  std::string columns = "id";
  for (int field : fields) {
    known.push_back(field >= 0 && field < static_cast<int>(impl_->fields.size()));
    empty.push_back(known.back() ? EmptyValue(impl_->fields[field].type) : FieldValue(std::string()));
    columns += ',';
    columns += known.back() ? Column(field) : std::string("NULL");
  }
  std::vector<std::vector<FieldValue>> rows(static_cast<size_t>(end - begin), empty);
  if (rows.empty()) return rows;
  impl_->EnterSnapshot();
  const std::string sql =
      "SELECT " + columns + " FROM " + std::string(kRecordsTable) + " WHERE id BETWEEN ? AND ? ORDER BY id";
  if (impl_->read_columns_sql != sql || !impl_->read_columns.ok()) {
    impl_->read_columns = Statement(impl_->db.get(), sql);
    impl_->read_columns_sql = sql;
  }
  Statement& query = impl_->read_columns;
  if (!query.ok()) return rows;
  sqlite3_bind_int64(query.get(), 1, impl_->ids[begin]);
  sqlite3_bind_int64(query.get(), 2, impl_->ids[end - 1]);
  // Both are in id order. A row at no position of ours (another handle's
  // write) is passed over, and a position without its row keeps the empty
  // values, as Read would give.
  int64_t position = begin;
  while (query.Step() == SQLITE_ROW) {
    const int64_t id = sqlite3_column_int64(query.get(), 0);
    while (position < end && impl_->ids[position] < id) ++position;
    if (position == end) break;
    if (impl_->ids[position] != id) continue;
    std::vector<FieldValue>& row = rows[position - begin];
    for (size_t k = 0; k < fields.size(); ++k) {
      if (!known[k]) continue;
      const FieldType type = impl_->fields[fields[k]].type;
      const int column = static_cast<int>(k) + 1;
      row[k] = HoldsOutOfLine(query.get(), column, type) ? impl_->ReadOutOfLine(id, fields[k])
                                                          : ColumnValue(query.get(), column, type);
    }
  }
  query.Reset();
  return rows;
}

}  // namespace vostrel::store
