// Units of writes inside units: an inner level undone or kept alone, the
// outermost one deciding what reaches the disk, and a unit the engine lost
// never continued as loose writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/store/record_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/killed_child.h"
#include "tests/support/temp_folder.h"

namespace vostrel::store {
namespace {

const std::vector<FieldDef> kFields = {{"name", FieldType::kText}, {"data", FieldType::kBytes}};

std::vector<std::string> Names(const RecordFile& file) {
  std::vector<std::string> names;
  for (int64_t i = 0; i < file.Count(); ++i) names.push_back(std::get<std::string>(file.Read(i, 0)));
  return names;
}

using NameList = std::vector<std::string>;

class Transactions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RecordFile::Create(path_, kFields, false));
    file_ = RecordFile::Open(path_);
    ASSERT_TRUE(file_);
  }
  bool Add(const std::string& name, size_t size = 10) {
    return file_->Append({name, Bytes{std::string(size, name.empty() ? 'x' : name[0])}});
  }
  NameList OnDisk() {
    file_.reset();
    file_ = RecordFile::Open(path_);
    return file_ ? Names(*file_) : NameList{"not open"};
  }

  test::TempFolder folder_;
  std::string path_ = folder_.File("store.edb");
  std::unique_ptr<RecordFile> file_;
};

TEST_F(Transactions, InnerRollbackUndoesOnlyItsOwnWrites) {
  ASSERT_TRUE(Add("x") && Add("y") && Add("z"));
  ASSERT_TRUE(file_->Begin());
  ASSERT_TRUE(Add("a", 5000));
  ASSERT_TRUE(file_->Begin());
  ASSERT_TRUE(Add("b", 5000));
  ASSERT_TRUE(file_->Write(0, 0, std::string("changed")));
  ASSERT_TRUE(file_->Mark(1));
  ASSERT_TRUE(file_->Purge());
  EXPECT_EQ(Names(*file_), (NameList{"changed", "z", "a", "b"}));
  file_->Rollback();
  // The outer level is still open, with its positions as before the inner one.
  EXPECT_EQ(Names(*file_), (NameList{"x", "y", "z", "a"}));
  ASSERT_TRUE(Add("c"));
  ASSERT_TRUE(file_->Begin());
  ASSERT_TRUE(Add("d"));
  ASSERT_TRUE(file_->Commit());
  EXPECT_EQ(file_->Read(5, 1), FieldValue(Bytes{"dddddddddd"}));
  ASSERT_TRUE(file_->Commit());
  EXPECT_FALSE(file_->Commit());  // nothing open any more
  EXPECT_EQ(OnDisk(), (NameList{"x", "y", "z", "a", "c", "d"}));
}

TEST_F(Transactions, OuterRollbackDropsInnerLevelsAlreadyKept) {
  ASSERT_TRUE(Add("x"));
  ASSERT_TRUE(file_->Begin());
  ASSERT_TRUE(Add("a"));
  for (const char* name : {"b", "c"}) {
    ASSERT_TRUE(file_->Begin());
    ASSERT_TRUE(Add(name, 3000));
    ASSERT_TRUE(file_->Commit());
  }
  ASSERT_TRUE(file_->Mark(0));
  ASSERT_TRUE(file_->Purge());
  EXPECT_EQ(Names(*file_), (NameList{"a", "b", "c"}));
  file_->Rollback();
  EXPECT_EQ(Names(*file_), (NameList{"x"}));
  EXPECT_FALSE(file_->IsMarked(0));
  ASSERT_TRUE(Add("y"));
  EXPECT_EQ(OnDisk(), (NameList{"x", "y"}));
}

// A value too large for the room left on the disk, written inside a message
// level of a batch: no later write of the batch may land on its own, nor may
// the batch commit in part; once the batch is closed the handle writes again.
TEST_F(Transactions, WriteThatFailsInABatchCommitsNothingOfIt) {
  ASSERT_TRUE(Add("x"));
  ASSERT_TRUE(file_->Begin());
  ASSERT_TRUE(Add("a"));
  ASSERT_TRUE(file_->Begin());
  {
    const test::FileSizeLimit limit(1 << 20);
    // Larger than the engine's page cache, so it must reach the files now.
    EXPECT_FALSE(Add("big", 40 << 20));
    EXPECT_EQ(file_->LastWriteError(), WriteError::kIo);
    // An I/O error makes the engine give up the whole batch.
    EXPECT_FALSE(Add("b"));
    EXPECT_FALSE(file_->Begin());
    EXPECT_FALSE(file_->Write(0, 0, std::string("loose")));
    EXPECT_FALSE(file_->Commit());  // the message level
    EXPECT_EQ(file_->LastWriteError(), WriteError::kIo);
    EXPECT_EQ(Names(*file_), (NameList{"x"}));
    EXPECT_FALSE(file_->Commit());  // the batch
  }
  EXPECT_EQ(Names(*file_), (NameList{"x"}));
  ASSERT_TRUE(Add("y"));
  EXPECT_EQ(OnDisk(), (NameList{"x", "y"}));
}

// A process killed with a batch open, after a spill of the batch's pages to
// the files: only the batches committed before are there.
TEST_F(Transactions, KillDuringAnOpenBatchKeepsOnlyCommittedBatches) {
  file_.reset();
  const int status = test::RunThenKill([&] {
    RecordFile* file = RecordFile::Open(path_).release();  // still open when the kill comes
    int added = 0;
    for (int batch = 0; file && batch < 3; ++batch) {
      if (!file->Begin()) _exit(1);
      for (int i = 0; i < 12; ++i, ++added) {
        if (!file->Begin()) _exit(2);
        if (!file->Append({std::to_string(added), Bytes{std::string(2 << 20, 'a' + i)}})) _exit(3);
        if (i % 4 == 3) {
          file->Rollback();
        } else if (!file->Commit()) {
          _exit(4);
        }
      }
      if (batch < 2 && !file->Commit()) _exit(5);
    }
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  std::error_code ignored;
  ASSERT_GT(std::filesystem::file_size(path_ + "-journal", ignored), 0u) << "killed with the batch open";

  for (auto access : {Access::kReadOnly, Access::kReadWrite}) {
    auto file = RecordFile::Open(path_, access);
    ASSERT_TRUE(file);
    NameList expected;
    for (int i = 0; i < 24; ++i)
      if (i % 12 % 4 != 3) expected.push_back(std::to_string(i));
    EXPECT_EQ(Names(*file), expected);
    EXPECT_EQ(file->Read(17, 1), FieldValue(Bytes{std::string(2 << 20, 'a' + 10)}));
  }
}

}  // namespace
}  // namespace vostrel::store
