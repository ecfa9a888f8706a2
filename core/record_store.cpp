/*
 * Keeps store::RecordFile objects in a set addressed by alias, with one current store and a record
 * cursor per store. Each opened file lives in an OpenedStore owned by stores_, and current_ points
 * into that vector; reads, appends, searches and deletions act through current_, while WriteField
 * and the write-unit calls name their store by alias. Aliases are compared in lower case, and
 * files by a lower-cased full path, so one file cannot be opened under two aliases.
 */
#include "core/record_store.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace vostrel::core {
namespace {

// Each byte goes through unsigned char because std::tolower is undefined for negative char values.
std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Two paths name the same file when their full forms match without regard to case.
std::string PathKey(const std::string& path) {
  // With the error_code overloads a failure sets error instead of throwing; weakly_canonical
  // resolves the parts of the path that exist and normalises the rest, and a failure falls back to
  // the purely lexical form.
  std::error_code error;
  auto full = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  if (error) full = std::filesystem::absolute(path).lexically_normal();
  return Lowered(full.string());
}

}  // namespace

// Taken by value so the string can be moved out instead of copied.
std::string TextOf(FieldValue value) {
  auto* text = std::get_if<std::string>(&value);
  return text ? std::move(*text) : std::string();
}

// A bool gives 1 or 0 and a DateTime its seconds; text, bytes or any other type give 0.
double NumberOf(const FieldValue& value) {
  if (const auto* number = std::get_if<int32_t>(&value)) return *number;
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? 1 : 0;
  if (const auto* when = std::get_if<DateTime>(&value)) return static_cast<double>(when->seconds);
  return 0;
}

DateTime DateOf(const FieldValue& value) {
  const auto* when = std::get_if<DateTime>(&value);
  return when ? *when : DateTime{};
}

struct StoreSet::OpenedStore {
  std::string alias_key;
  std::string path;
  std::string path_key;
  std::unique_ptr<store::RecordFile> file;
  // From 0 up to file->Count(), the end position.
  int64_t current = 0;

  bool AtEnd() const { return current >= file->Count(); }
};

StoreSet::StoreSet() = default;
StoreSet::~StoreSet() = default;

// A linear scan on the lowered alias, so "Mail" and "MAIL" find the same store.
StoreSet::OpenedStore* StoreSet::Find(const std::string& alias) const {
  const std::string key = Lowered(alias);
  for (const auto& opened : stores_)
    if (opened->alias_key == key) return opened.get();
  return nullptr;
}

// Moves the cursor to each position so the condition's ReadField calls see that record. The walk
// and the restore go through the store that was current at the start, and the caller must have
// checked that one is.
std::vector<int64_t> StoreSet::AcceptedPositions(const StoreCondition& condition) {
  OpenedStore* searched = current_;
  const int64_t start = searched->current;
  std::vector<int64_t> accepted;
  for (int64_t position = 0; position < searched->file->Count(); ++position) {
    searched->current = position;
    if (condition()) accepted.push_back(position);
  }
  searched->current = start;
  return accepted;
}

bool StoreSet::OpenStore(const std::string& path, const std::string& alias) {
  // Set first so that a rejection for an open path or a taken alias reports kHeldHere; Open is
  // handed the same variable for its own failures.
  last_open_error_ = store::OpenError::kHeldHere;
  // Checked before opening, so a rejected call leaves the set unchanged.
  if (IsStoreOpen(path) || Find(alias)) return false;
  auto file = store::RecordFile::Open(path, store::Access::kReadWrite, &last_open_error_);
  if (!file) return false;
  auto opened = std::make_unique<OpenedStore>();
  opened->alias_key = Lowered(alias);
  opened->path = path;
  opened->path_key = PathKey(path);
  opened->file = std::move(file);
  // The new store becomes current with its cursor at 0.
  current_ = opened.get();
  stores_.push_back(std::move(opened));
  return true;
}

std::string StoreSet::PathOf(const std::string& alias) const {
  const OpenedStore* opened = Find(alias);
  return opened ? opened->path : std::string();
}

store::WriteError StoreSet::LastWriteError(const std::string& alias) const {
  const OpenedStore* opened = Find(alias);
  // kOther when the alias is not open.
  return opened ? opened->file->LastWriteError() : store::WriteError::kOther;
}

void StoreSet::SelectStore(const std::string& alias) {
  current_ = Find(alias);
}

void StoreSet::GoToFirstRecord() {
  if (current_) current_->current = 0;
}

bool StoreSet::SkipRecord() {
  // At the end position the cursor stays put and the walk reports false.
  if (!current_ || current_->AtEnd()) return false;
  ++current_->current;
  return true;
}

int64_t StoreSet::RecordCount() const { return current_ ? current_->file->Count() : 0; }

int64_t StoreSet::CurrentRecord() const { return current_ ? current_->current : 0; }

void StoreSet::GoToRecord(int64_t position) {
  // Clamped into 0 .. Count; with 10 records, 15 becomes 10 (the end position) and -3 becomes 0.
  if (current_) current_->current = std::clamp<int64_t>(position, 0, current_->file->Count());
}

bool StoreSet::HasCurrentStore() const { return current_ != nullptr; }

bool StoreSet::IsAliasOpen(const std::string& alias) const { return Find(alias) != nullptr; }

FieldValue StoreSet::ReadField(const std::string& name) const {
  // With no store current the value is an empty string.
  if (!current_) return std::string();
  // FieldIndex counts from 0; adding 1 gives the 1-based number the other overload expects, which
  // subtracts it again.
  return ReadField(current_->file->FieldIndex(name) + 1);
}

FieldValue StoreSet::ReadField(int number) const {
  if (!current_) return std::string();
  return current_->file->Read(current_->current, number - 1);
}

std::string StoreSet::ReadText(const std::string& name) const { return TextOf(ReadField(name)); }

std::string StoreSet::ReadText(int number) const { return TextOf(ReadField(number)); }

double StoreSet::ReadNumber(const std::string& name) const { return NumberOf(ReadField(name)); }

DateTime StoreSet::ReadDate(const std::string& name) const { return DateOf(ReadField(name)); }

// The field is read into a local copy, so its bytes can be moved out.
std::string StoreSet::ReadBytes(const std::string& name) const {
  FieldValue value = ReadField(name);
  auto* bytes = std::get_if<Bytes>(&value);
  return bytes ? std::move(bytes->data) : std::string();
}

bool StoreSet::WriteField(const std::string& name, const std::string& alias, const FieldValue& value) {
  OpenedStore* opened = Find(alias);
  if (!opened) return false;
  const int field = opened->file->FieldIndex(name);
  // A negative index means the store has no such field.
  return field >= 0 && opened->file->Write(opened->current, field, value);
}

bool StoreSet::AddRecord(const RecordValues& values) {
  if (!current_ || !current_->file->Append(values)) return false;
  // Append puts the record last, so the cursor moves to Count-1.
  current_->current = current_->file->Count() - 1;
  return true;
}

bool StoreSet::ModifyRecord(const std::vector<FieldValue>& values) {
  return current_ && current_->file->Modify(current_->current, values);
}

bool StoreSet::FindRecord(const StoreCondition& condition) {
  if (!current_) return false;
  OpenedStore* searched = current_;
  const int64_t start = searched->current;
  // The search includes the current record itself.
  for (int64_t position = start; position < searched->file->Count(); ++position) {
    searched->current = position;
    if (condition()) return true;
  }
  // No record accepted: the cursor returns to where the search began.
  searched->current = start;
  return false;
}

bool StoreSet::FindText(const std::string& name, const std::string& text) {
  if (!current_) return false;
  const int field = current_->file->FieldIndex(name);
  // The engine searches from the current position, matching FindRecord's start.
  const int64_t found = field < 0 ? -1 : current_->file->FindEqual(field, text, current_->current);
  if (found < 0) return false;
  current_->current = found;
  return true;
}

bool StoreSet::DeleteMatching(const StoreCondition& condition) {
  if (!current_) return false;
  OpenedStore* searched = current_;
  // Positions are collected first and then marked in one write unit; if any mark fails, the unit
  // is rolled back so no record stays marked.
  const std::vector<int64_t> accepted = AcceptedPositions(condition);
  bool done = searched->file->Begin();
  for (int64_t position : accepted) done = done && searched->file->Mark(position);
  if (!done) {
    searched->file->Rollback();
    return false;
  }
  return searched->file->Commit();
}

bool StoreSet::PurgeDeleted() {
  if (!current_) return false;
  const bool done = current_->file->Purge();
  // Purging can shrink the count, so the cursor is pulled back to the new end at most.
  current_->current = std::min(current_->current, current_->file->Count());
  return done;
}

bool StoreSet::CopyMatching(const std::string& path, const StoreCondition& condition) {
  if (!current_) return false;
  OpenedStore* searched = current_;
  const std::vector<int64_t> accepted = AcceptedPositions(condition);
  return searched->file->CopyTo(path, accepted);
}

void StoreSet::CloseStore(const std::string& alias) {
  OpenedStore* opened = Find(alias);
  if (!opened) return;
  // current_ is cleared before the erase so that it never points at a freed OpenedStore.
  if (current_ == opened) current_ = nullptr;
  std::erase_if(stores_, [opened](const auto& entry) { return entry.get() == opened; });
}

bool StoreSet::IsStoreOpen(const std::string& path) const {
  const std::string key = PathKey(path);
  return std::any_of(stores_.begin(), stores_.end(), [&](const auto& opened) { return opened->path_key == key; });
}

bool StoreSet::BeginWrites(const std::string& alias) {
  OpenedStore* opened = Find(alias);
  return opened && opened->file->Begin();
}

bool StoreSet::CommitWrites(const std::string& alias) {
  OpenedStore* opened = Find(alias);
  return opened && opened->file->Commit();
}

void StoreSet::CancelWrites(const std::string& alias) {
  if (OpenedStore* opened = Find(alias)) {
    opened->file->Rollback();
    // A rollback can drop appended records, so the cursor is clamped to the restored count.
    opened->current = std::min(opened->current, opened->file->Count());
  }
}

std::vector<std::vector<FieldValue>> StoreSet::ReadColumns(int64_t first, int64_t count,
                                                           const std::vector<std::string>& names) const {
  if (!current_) return {};
  std::vector<int> fields;
  // The names are turned into field indexes once, before the single read.
  for (const std::string& name : names) fields.push_back(current_->file->FieldIndex(name));
  return current_->file->ReadColumns(first, count, fields);
}

}  // namespace vostrel::core
