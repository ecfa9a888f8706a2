// Other processes and stray descriptors against an open store: a writer keeps
// every other process out for as long as any of its handles is open, whatever
// else the process opens and closes; readers change no file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/store/record_file.h"
#include "platform/store/store_schema.h"
#include "tests/support/killed_child.h"
#include "tests/support/temp_folder.h"

namespace vostrel::store {
namespace {

const std::vector<FieldDef> kFields = {{"name", FieldType::kText}, {"data", FieldType::kBytes}};

// Runs `body` in a child process; its answer is the child's exit status.
int InChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0 when another process can neither open the file (to write or to read) nor
// replace it, each refusal naming the holder.
int KeptOut(const std::string& path) {
  OpenError error = OpenError::kNone;
  if (RecordFile::Open(path, Access::kReadOnly, &error) || error != OpenError::kHeldElsewhere) return 1;
  if (RecordFile::Open(path, Access::kReadWrite, &error) || error != OpenError::kHeldElsewhere) return 2;
  if (RecordFile::Create(path, kFields, true, &error) || error != OpenError::kHeldElsewhere) return 3;
  return 0;
}

// Opening and closing a file through a descriptor of its own, as a file
// dialog does when it looks at the folder: the kernel then drops every POSIX
// lock this process had on that file.
void PeekAt(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY);
  if (descriptor >= 0) close(descriptor);
}

std::map<std::string, std::string> FilesOf(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = test::ReadWholeFile(entry.path());
  return files;
}

TEST(FileHold, AnotherProcessStaysOutUntilTheLastHandleOfTheWriterCloses) {
  test::TempFolder folder;
  const std::string path = folder.File("store.edb");
  ASSERT_TRUE(RecordFile::Create(path, kFields, false));
  auto first = RecordFile::Open(path);
  auto second = RecordFile::Open(path);  // one process may open a store twice
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->Append({std::string("a")}));
  for (const char* suffix : {"", "-journal"}) PeekAt(path + suffix);
  EXPECT_EQ(InChild([&] { return KeptOut(path); }), 0);

  second.reset();
  EXPECT_EQ(InChild([&] { return KeptOut(path); }), 0);
  // Nor can this process replace a file one of its own handles uses.
  OpenError error = OpenError::kNone;
  EXPECT_FALSE(RecordFile::Create(path, kFields, true, &error));
  EXPECT_EQ(error, OpenError::kHeldHere);
  EXPECT_EQ(first->Count(), 1);

  first.reset();
  EXPECT_EQ(InChild([&] {
              auto file = RecordFile::Open(path);
              return file && file->Count() == 1 ? 0 : 1;
            }),
            0);
}

// Reads the file side by side with another reader and checks the records
// (name i, 1000+i bytes) are exactly the first `count`; a writer may not open
// meanwhile, and no file of the folder changes.
void ExpectReadersSee(const std::string& path, int count) {
  const auto before = FilesOf(std::filesystem::path(path).parent_path());
  auto reader = RecordFile::Open(path, Access::kReadOnly);
  auto other_reader = RecordFile::Open(path, Access::kReadOnly);
  ASSERT_TRUE(reader && other_reader);
  ASSERT_EQ(reader->Count(), count);
  ASSERT_EQ(other_reader->Count(), count);
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(reader->Read(i, 0), FieldValue(std::to_string(i)));
    ASSERT_EQ(reader->Read(i, 1), FieldValue(Bytes{std::string(1000 + i, 'x')}));
  }
  EXPECT_FALSE(reader->Append({std::string("not through a reader")}));
  EXPECT_EQ(InChild([&] {
              OpenError error = OpenError::kNone;
              return !RecordFile::Open(path, Access::kReadWrite, &error) && error == OpenError::kHeldElsewhere ? 0
                                                                                                             : 1;
            }),
            0);
  reader.reset();
  other_reader.reset();
  EXPECT_EQ(FilesOf(std::filesystem::path(path).parent_path()), before);
}

// A writer killed in the middle of a batch larger than the engine's page
// cache, so that part of it is in the file already and the old pages in the
// journal: readers see exactly the committed records and change no file; a
// writer then plays the journal back.
TEST(FileHold, ReadersAfterAKillInABatchSeeTheCommittedStateAndChangeNoFile) {
  test::TempFolder folder;
  const std::string path = folder.File("store.edb");
  ASSERT_TRUE(RecordFile::Create(path, kFields, false));
  const int status = test::RunThenKill([&] {
    RecordFile* file = RecordFile::Open(path).release();  // still open when the kill comes
    for (int i = 0; file && i < 40; ++i)
      if (!file->Append({std::to_string(i), Bytes{std::string(1000 + i, 'x')}})) _exit(1);
    if (!file->Begin() || !file->Write(0, 0, std::string("changed")) || !file->Mark(1) || !file->Purge()) _exit(2);
    for (int i = 0; i < 24; ++i)
      if (!file->Append({std::string("uncommitted"), Bytes{std::string(1 << 20, 'u')}})) _exit(3);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  std::error_code ignored;
  ASSERT_GT(std::filesystem::file_size(path + "-journal", ignored), 0u);

  ExpectReadersSee(path, 40);
  auto file = RecordFile::Open(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Count(), 40);
  EXPECT_EQ(file->Read(0, 0), FieldValue(std::string("0")));
  EXPECT_EQ(file->Read(39, 1), FieldValue(Bytes{std::string(1039, 'x')}));
}

// A file an earlier version left in log mode, its writer killed with
// committed writes still in the log: readers read it as it is, and a writer
// keeps every write and puts the file in journal mode.
TEST(FileHold, AWriterKeepsTheLogOfAnEarlierVersionAndLeavesLogMode) {
  test::TempFolder folder;
  const std::string path = folder.File("store.edb");
  ASSERT_TRUE(RecordFile::Create(path, kFields, false));
  const int status = test::RunThenKill([&] {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) _exit(1);
    const std::string setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=0;";
    if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) _exit(2);
    for (int i = 0; i < 40; ++i) {
      const std::string insert = std::string("INSERT INTO ") + kRecordsTable + " (marked,f1,f2) VALUES (0,'" +
                                 std::to_string(i) + "',x'" + std::string(2 * (1000 + i), '0') + "')";
      if (sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
    }
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  std::error_code ignored;
  ASSERT_GT(std::filesystem::file_size(path + "-wal", ignored), 0u);
  // The old writer stored zero bytes; the readers' check wants 'x'.
  {
    auto file = RecordFile::Open(path, Access::kReadOnly);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->Count(), 40);
    EXPECT_EQ(file->Read(39, 1), FieldValue(Bytes{std::string(1039, '\0')}));
  }

  auto file = RecordFile::Open(path);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->Count(), 40);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(file->Write(i, 1, Bytes{std::string(1000 + i, 'x')}));
  ASSERT_TRUE(file->Append({std::string("40"), Bytes{std::string(1040, 'x')}}));
  file.reset();
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  const std::string header = test::ReadWholeFile(path).substr(18, 2);
  EXPECT_EQ(header, std::string("\1\1"));  // read and write format: journal mode
  ExpectReadersSee(path, 41);
}

// Two handles of one process on one file: one reading (its read snapshot
// open) never makes the other's commit wait, even through a batch larger
// than the page cache, and sees each commit at once.
TEST(FileHold, AReadingHandleDoesNotHoldUpAWriteOfTheSameProcess) {
  test::TempFolder folder;
  const std::string path = folder.File("store.edb");
  ASSERT_TRUE(RecordFile::Create(path, kFields, false));
  auto writer = RecordFile::Open(path);
  ASSERT_TRUE(writer && writer->Append({std::string("a")}));
  auto reader = RecordFile::Open(path);
  ASSERT_TRUE(reader);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(reader->Read(0, 0), FieldValue(std::string("a")));
  ASSERT_TRUE(writer->Write(0, 0, std::string("a2")));
  EXPECT_EQ(reader->Read(0, 0), FieldValue(std::string("a2")));

  ASSERT_TRUE(writer->Begin());
  for (int i = 0; i < 24; ++i) {
    ASSERT_TRUE(writer->Append({std::string("batch"), Bytes{std::string(1 << 20, 'b')}}));
    ASSERT_EQ(reader->Read(0, 0), FieldValue(std::string("a2")));
  }
  ASSERT_TRUE(writer->Write(0, 0, std::string("a3")));
  EXPECT_EQ(reader->Read(0, 0), FieldValue(std::string("a2")));
  ASSERT_TRUE(writer->Commit());
  EXPECT_EQ(reader->Read(0, 0), FieldValue(std::string("a3")));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  reader.reset();
  writer.reset();
  EXPECT_EQ(RecordFile::Open(path)->Count(), 25);
}

// What a user can mend is named: a file or a folder that may not be written
// is refused when it opens, not at the first write long after.
TEST(OpenError, NamesWhyAFileDoesNotOpen) {
  test::TempFolder folder;
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  const std::string store = folder.File("store.edb");
  ASSERT_TRUE(RecordFile::Create(store, kFields, false));
  test::WriteWholeFile(folder.path() / "empty.edb", "");
  test::WriteWholeFile(folder.path() / "text.edb", "just some text, not a database");
  const std::filesystem::path locked = folder.path() / "locked";
  std::filesystem::create_directory(locked);
  ASSERT_TRUE(RecordFile::Create((locked / "store.edb").string(), kFields, false));
  std::filesystem::permissions(locked / "store.edb", std::filesystem::perms::all);
  std::filesystem::permissions(store, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                          std::filesystem::perms::others_read);
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                           std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                           std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  struct Case {
    std::string path;
    OpenError expected;
  };
  const std::vector<Case> cases = {{folder.File("missing.edb"), OpenError::kMissing},
                                   {folder.File("empty.edb"), OpenError::kNotAStore},
                                   {folder.File("text.edb"), OpenError::kNotAStore},
                                   {store, OpenError::kReadOnlyFile},
                                   {(locked / "store.edb").string(), OpenError::kReadOnlyFolder}};
  // Permissions bind only a user without privileges; the test runs as one.
  EXPECT_EQ(InChild([&] {
              if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 100;
              for (size_t i = 0; i < cases.size(); ++i) {
                OpenError error = OpenError::kNone;
                if (RecordFile::Open(cases[i].path, Access::kReadWrite, &error) || error != cases[i].expected)
                  return static_cast<int>(i) + 1;
              }
              return 0;
            }),
            0);
}

}  // namespace
}  // namespace vostrel::store
