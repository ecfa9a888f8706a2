// Other processes and stray descriptors against an open store: a writer keeps
// every other process out for as long as any of its handles is open, whatever
// else the process opens and closes; readers change no file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/store/record_file.h"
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
  for (const char* suffix : {"", "-wal", "-shm"}) PeekAt(path + suffix);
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

// A writer killed with committed writes still in its log: readers, side by
// side, see every write, and the files are byte for byte as the writer left
// them; a writer may not open while they read.
TEST(FileHold, ReadersAfterAKillSeeEveryWriteAndChangeNoFile) {
  test::TempFolder folder;
  const std::string path = folder.File("store.edb");
  ASSERT_TRUE(RecordFile::Create(path, kFields, false));
  const pid_t writer = fork();
  if (writer == 0) {
    auto file = RecordFile::Open(path);
    for (int i = 0; file && i < 40; ++i)
      if (!file->Append({std::to_string(i), Bytes{std::string(1000 + i, 'x')}})) _exit(1);
    kill(getpid(), SIGKILL);
  }
  waitpid(writer, nullptr, 0);
  const auto before = FilesOf(folder.path());
  ASSERT_TRUE(before.count("store.edb-wal"));

  auto reader = RecordFile::Open(path, Access::kReadOnly);
  auto other_reader = RecordFile::Open(path, Access::kReadOnly);
  ASSERT_TRUE(reader && other_reader);
  ASSERT_EQ(reader->Count(), 40);
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(reader->Read(i, 0), FieldValue(std::to_string(i)));
    ASSERT_EQ(reader->Read(i, 1), FieldValue(Bytes{std::string(1000 + i, 'x')}));
  }
  EXPECT_EQ(InChild([&] {
              OpenError error = OpenError::kNone;
              return !RecordFile::Open(path, Access::kReadWrite, &error) && error == OpenError::kHeldElsewhere ? 0
                                                                                                             : 1;
            }),
            0);
  reader.reset();
  other_reader.reset();
  EXPECT_EQ(FilesOf(folder.path()), before);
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
