// Reading several fields of a range of records at once gives, position by
// position, what reading them one by one gives: long values, fields left
// out, unknown fields, ranges partly or wholly outside the records, and
// records another handle removed or added meanwhile.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/store/record_file.h"
#include "tests/support/temp_folder.h"

namespace vostrel::store {
namespace {

const std::vector<FieldDef> kFields = {{"name", FieldType::kText},
                                       {"data", FieldType::kBytes},
                                       {"size", FieldType::kInteger},
                                       {"when", FieldType::kDateTime},
                                       {"flag", FieldType::kBoolean}};

// Fields as a caller may name them: out of order, twice, and unknown ones.
const std::vector<int> kAsked = {3, 0, 1, -1, 2, 0, 4, 99};

std::vector<std::vector<FieldValue>> OneByOne(const RecordFile& file, int64_t first, int64_t count) {
  std::vector<std::vector<FieldValue>> rows;
  for (int64_t position = std::max<int64_t>(first, 0); position < file.Count(); ++position) {
    if (static_cast<__int128>(position) - first >= count) break;
    std::vector<FieldValue>& row = rows.emplace_back();
    for (int field : kAsked) row.push_back(file.Read(position, field));
  }
  return rows;
}

class ReadColumnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RecordFile::Create(path_, kFields, false));
    file_ = RecordFile::Open(path_);
    ASSERT_TRUE(file_);
    for (int i = 0; i < 7; ++i) {
      // Every third name and every other data block are too long for the row.
      const std::string name = i % 3 == 0 ? std::string(300 + i, 'a' + i) : "n" + std::to_string(i);
      const Bytes data{i % 2 ? std::string(1000, char(i)) : std::string(3, char(i))};
      if (i == 4)
        ASSERT_TRUE(file_->Append({name}));  // the other fields left out
      else
        ASSERT_TRUE(file_->Append({name, data, int32_t(i * 10), DateTime{int64_t(i) * 86400}, i % 2 == 0}));
    }
  }

  void ExpectSameAsOneByOne(const char* when) {
    const int64_t n = file_->Count();
    const struct {
      int64_t first, count;
    } ranges[] = {{0, n},  {2, 3},     {-2, 4},     {n - 1, 5}, {n, 1}, {3, 0},
                  {3, -1}, {-5, 2},    {0, std::numeric_limits<int64_t>::max()},
                  {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}};
    for (const auto& r : ranges)
      EXPECT_EQ(file_->ReadColumns(r.first, r.count, kAsked), OneByOne(*file_, r.first, r.count))
          << when << ": first " << r.first << ", count " << r.count;
  }

  test::TempFolder folder_;
  std::string path_ = folder_.File("store.edb");
  std::unique_ptr<RecordFile> file_;
};

TEST_F(ReadColumnsTest, GivesWhatReadGivesForEveryRange) {
  ExpectSameAsOneByOne("as written");
  ASSERT_TRUE(file_->Write(5, 0, std::string(400, 'z')));
  ASSERT_TRUE(file_->Write(6, 1, Bytes{"short now"}));
  ExpectSameAsOneByOne("after changes");
}

TEST_F(ReadColumnsTest, RecordsAnotherHandleRemovedOrAddedAreReadAsReadSeesThem) {
  auto other = RecordFile::Open(path_);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->Mark(2) && other->Mark(3) && other->Purge());
  ASSERT_TRUE(other->Append({std::string("added")}));
  ExpectSameAsOneByOne("after another handle's writes");
}

}  // namespace
}  // namespace vostrel::store
