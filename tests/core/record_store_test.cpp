// Record operations on real store files: the effects callers rely on.
#include "core/record_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <tuple>

#include "core/mail_record.h"
#include "core/store_schemas.h"
#include "tests/support/temp_folder.h"

namespace vostrel::core {
namespace {

using test::TempFolder;

// Each test gets an empty store file for every schema in a fresh folder, plus a StoreSet that
// opens those files under aliases.
class RecordStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Files are created before any OpenStore, since opening a missing file is expected to fail.
    for (const StoreSchema* schema : AllStoreSchemas())
      ASSERT_TRUE(store::RecordFile::Create(folder_.File(schema->file_name), schema->fields, false));
  }
  std::string Path(const StoreSchema& schema) const { return folder_.File(schema.file_name); }

  // Selects the seen store and adds one-field records. An ASSERT failure here returns from this
  // helper only, as gtest fatal failures do, and the test goes on.
  void AddSeen(const std::vector<std::string>& ids) {
    stores_.SelectStore(kSeenAlias);
    for (const auto& id : ids) ASSERT_TRUE(stores_.AddRecord({id}));
  }

  StoreCondition TextIs(const std::string& field, const std::string& text) {
    // The condition reads the field of whatever record is current when FindRecord calls it. It
    // captures this, so it must not outlive the fixture.
    return [this, field, text] { return stores_.ReadText(field) == text; };
  }

  TempFolder folder_;
  StoreSet stores_;
};

TEST_F(RecordStoreTest, OpenRefusesSameFileUnderAnotherAliasAndBadFiles) {
  ASSERT_TRUE(stores_.OpenStore(Path(SeenStoreSchema()), "xuhao"));
  std::string shouted = Path(SeenStoreSchema());
  // The upper-cased path of the open seen store still counts as open, so path comparison ignores
  // case.
  std::transform(shouted.begin(), shouted.end(), shouted.begin(), ::toupper);
  EXPECT_TRUE(stores_.IsStoreOpen(shouted));
  // The same file cannot open a second time under a new alias, whether spelled as before or
  // through ./.
  EXPECT_FALSE(stores_.OpenStore(Path(SeenStoreSchema()), "other"));
  EXPECT_FALSE(stores_.OpenStore(folder_.File("./xuhao.edb"), "other"));

  test::WriteWholeFile(folder_.path() / "empty.edb", "");
  test::WriteWholeFile(folder_.path() / "junk.edb", std::string(4096, 'x'));
  // A missing file, a zero-length file and 4096 bytes of junk all fail to open.
  for (const char* name : {"missing.edb", "empty.edb", "junk.edb"})
    EXPECT_FALSE(stores_.OpenStore(folder_.File(name), name)) << name;
  // Alias lookup ignores case as well, so XUHAO selects the store opened as xuhao.
  stores_.SelectStore("XUHAO");
  EXPECT_TRUE(stores_.AddRecord({std::string("a")}));
  EXPECT_EQ(stores_.RecordCount(), 1);
  // Selecting a store that did not open leaves none current: a write meant
  // for it fails instead of landing in the seen store.
  stores_.SelectStore("junk.edb");
  EXPECT_FALSE(stores_.HasCurrentStore());
  EXPECT_FALSE(stores_.AddRecord({std::string("b")}));
  stores_.SelectStore("xuhao");
  EXPECT_EQ(stores_.RecordCount(), 1);
}

TEST_F(RecordStoreTest, AddRecordFillsLeftOutAndTrailingFieldsWithEmptyValues) {
  ASSERT_TRUE(stores_.OpenStore(Path(MailStoreSchema()), kMailAlias));
  // Values go in schema order. nullopt leaves a field empty, and fields past the last value are
  // filled empty. So the sixth value, 2, lands in the attachment count, while the status field
  // reads 0.
  ASSERT_TRUE(stores_.AddRecord({std::string("id1"), std::nullopt, std::string("subject"), DateTime{86400},
                                 std::string("body"), int32_t{2}}));
  EXPECT_EQ(stores_.CurrentRecord(), 0);
  EXPECT_EQ(stores_.ReadText(kSubject), "subject");
  EXPECT_EQ(stores_.ReadText(kSenderAddress), "");
  EXPECT_EQ(stores_.ReadNumber(kAttachmentCount), 2);
  EXPECT_EQ(stores_.ReadNumber(kMailStatusField), 0);
  EXPECT_EQ(stores_.ReadText(kBccAddresses), "");
  EXPECT_EQ(stores_.ReadDate(kDate), DateTime{86400});
  // A value of the wrong type changes nothing.
  EXPECT_FALSE(stores_.AddRecord({int32_t{5}}));
  EXPECT_EQ(stores_.RecordCount(), 1);
  ASSERT_TRUE(stores_.AddRecord({std::string("id2")}));
  // The new record becomes current. ReadText(1) reads the identifier, so numbered access counts
  // fields from 1.
  EXPECT_EQ(stores_.CurrentRecord(), 1);
  EXPECT_EQ(stores_.ReadText(1), "id2");
}

TEST_F(RecordStoreTest, ReadAtEndPositionGivesEmptyValues) {
  ASSERT_TRUE(stores_.OpenStore(Path(AttachmentStoreSchema()), kAttachmentAlias));
  ASSERT_TRUE(stores_.AddRecord({std::string("m"), int32_t{3}, std::string("t"), std::string("f"), std::string("e"),
                                 Bytes{"abc"}, true}));
  // With one record, the first skip reaches position 1, one past the last; a further skip fails
  // and stays there.
  stores_.GoToFirstRecord();
  EXPECT_TRUE(stores_.SkipRecord());
  EXPECT_FALSE(stores_.SkipRecord());
  EXPECT_EQ(stores_.CurrentRecord(), 1);
  // At that end position every read yields its type's empty value: "", 0, empty bytes, false.
  EXPECT_EQ(stores_.ReadText(kAttachmentFileName), "");
  EXPECT_EQ(stores_.ReadNumber(kAttachmentSize), 0);
  EXPECT_EQ(stores_.ReadBytes(kAttachmentData), "");
  EXPECT_EQ(stores_.ReadField(kAttachmentInline), FieldValue(false));
}

TEST_F(RecordStoreTest, FindRecordStartsAtCurrentAndRestoresItOnFailure) {
  ASSERT_TRUE(stores_.OpenStore(Path(SeenStoreSchema()), kSeenAlias));
  // Identifiers a, b, c, b sit at positions 0 to 3.
  AddSeen({"a", "b", "c", "b"});
  stores_.GoToFirstRecord();
  ASSERT_TRUE(stores_.FindRecord(TextIs(kMailId, "b")));
  EXPECT_EQ(stores_.CurrentRecord(), 1);
  // The search starts at the current record itself, so it finds b at 1 again instead of the later
  // b at 3.
  ASSERT_TRUE(stores_.FindRecord(TextIs(kMailId, "b")));  // the current record itself
  EXPECT_EQ(stores_.CurrentRecord(), 1);
  stores_.SkipRecord();
  stores_.SkipRecord();
  EXPECT_FALSE(stores_.FindRecord(TextIs(kMailId, "a")));  // already past it
  // A failed search puts the position back where it began, here 3, rather than at the end.
  EXPECT_EQ(stores_.CurrentRecord(), 3);
  stores_.SkipRecord();
  EXPECT_FALSE(stores_.FindRecord([] { return true; }));  // from the end position
  EXPECT_EQ(stores_.CurrentRecord(), 4);
}

TEST_F(RecordStoreTest, IndexedTextSearchAgreesWithTheScan) {
  ASSERT_TRUE(stores_.OpenStore(Path(MailStoreSchema()), kMailAlias));
  // Two records with an empty identifier: one written empty, one left out.
  ASSERT_TRUE(stores_.AddRecord({std::string("x")}));
  ASSERT_TRUE(stores_.AddRecord({std::string(""), std::string("first")}));
  ASSERT_TRUE(stores_.AddRecord({std::nullopt, std::string("second")}));
  ASSERT_TRUE(stores_.AddRecord({std::string("x")}));
  // For each wanted value and each start from 0 to 4, FindText must stop where the scan stops, or
  // fail and restore the same position. For example, "" from 2 stops at 2, since a left-out
  // identifier reads as empty, and "x" from 4 fails at 4.
  for (const std::string wanted : {"x", "", "nothing"}) {
    for (int64_t from = 0; from <= 4; ++from) {
      stores_.GoToRecord(from);
      const bool scanned = stores_.FindRecord(TextIs(kMailId, wanted));
      const int64_t scan_at = stores_.CurrentRecord();
      stores_.GoToRecord(from);
      EXPECT_EQ(stores_.FindText(kMailId, wanted), scanned) << wanted << " from " << from;
      EXPECT_EQ(stores_.CurrentRecord(), scan_at) << wanted << " from " << from;
    }
  }
  stores_.GoToFirstRecord();
  // From the first record, the written-empty identifier at 1 comes before the left-out one at 2.
  ASSERT_TRUE(stores_.FindText(kMailId, ""));
  EXPECT_EQ(stores_.ReadText(kSenderAddress), "first");
}

TEST_F(RecordStoreTest, DeletePurgeWriteAndCopy) {
  ASSERT_TRUE(stores_.OpenStore(Path(MailStoreSchema()), kMailAlias));
  // Ids id0 to id3 come from RecordCount at each add. The status is the twelfth value, giving
  // statuses 1, 3, 1, 3.
  for (int status : {1, 3, 1, 3})
    ASSERT_TRUE(stores_.AddRecord({std::string("id") + std::to_string(stores_.RecordCount()), std::nullopt,
                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt, int32_t{status}}));
  stores_.GoToRecord(2);
  // Record 2 becomes 4, so only records 1 and 3 match status 3.
  ASSERT_TRUE(stores_.WriteField(kMailStatusField, "MAIL", int32_t{4}));
  const auto deleted = [this] { return SameStatus(stores_.ReadNumber(kMailStatusField), 3); };

  // Matching records are copied to a new file, and the current position stays at 2.
  ASSERT_TRUE(stores_.CopyMatching(folder_.File("temp1.edb"), deleted));
  EXPECT_EQ(stores_.CurrentRecord(), 2);
  // Deleting only marks records: the count stays 4 until PurgeDeleted removes them, leaving id0
  // and id2.
  ASSERT_TRUE(stores_.DeleteMatching(deleted));
  EXPECT_EQ(stores_.CurrentRecord(), 2);
  EXPECT_EQ(stores_.RecordCount(), 4);
  ASSERT_TRUE(stores_.PurgeDeleted());
  ASSERT_EQ(stores_.RecordCount(), 2);
  stores_.GoToFirstRecord();
  EXPECT_EQ(stores_.ReadText(kMailId), "id0");
  stores_.SkipRecord();
  EXPECT_EQ(stores_.ReadText(kMailId), "id2");
  EXPECT_EQ(stores_.ReadNumber(kMailStatusField), 4);

  // CopyMatching writes the copy's file but does not open it.
  ASSERT_FALSE(stores_.IsStoreOpen(folder_.File("temp1.edb")));
  ASSERT_TRUE(stores_.OpenStore(folder_.File("temp1.edb"), "temp1"));
  ASSERT_EQ(stores_.RecordCount(), 2);
  // Opening puts the position at the first record; the copy holds id1 and id3.
  EXPECT_EQ(stores_.ReadText(kMailId), "id1");
  stores_.CloseStore("temp1");
  // Closing the current store leaves none current, and RecordCount then gives 0.
  EXPECT_FALSE(stores_.HasCurrentStore());
  EXPECT_EQ(stores_.RecordCount(), 0);
}

TEST_F(RecordStoreTest, CancelledWritesLeaveNothing) {
  ASSERT_TRUE(stores_.OpenStore(Path(SeenStoreSchema()), kSeenAlias));
  AddSeen({"kept"});
  // Records added between BeginWrites and CancelWrites are dropped, and reopening shows the file
  // also holds only "kept".
  ASSERT_TRUE(stores_.BeginWrites(kSeenAlias));
  AddSeen({"gone1", "gone2"});
  stores_.CancelWrites(kSeenAlias);
  EXPECT_EQ(stores_.RecordCount(), 1);
  stores_.CloseStore(kSeenAlias);
  ASSERT_TRUE(stores_.OpenStore(Path(SeenStoreSchema()), kSeenAlias));
  EXPECT_EQ(stores_.RecordCount(), 1);
}

// A child adds records and reports each add that returned true through a
// pipe; it is killed mid-stream. Every reported record must be in the file.
TEST_F(RecordStoreTest, RecordsSurviveKillNine) {
  // The child reports each successful add's number through the pipe. The parent closes the write
  // end so its reads end once the child dies.
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    StoreSet stores;
    if (!stores.OpenStore(Path(AttachmentStoreSchema()), kAttachmentAlias)) _exit(2);
    // Each record i carries id i and 4096 copies of one letter; for example, i = 27 gives 'b'. The
    // loop never ends on its own, so only the kill stops it.
    for (int32_t i = 0;; ++i) {
      if (stores.AddRecord({std::to_string(i), i, std::nullopt, std::nullopt, std::nullopt,
                            Bytes{std::string(4096, static_cast<char>('a' + i % 26))}}))
        if (write(report[1], &i, sizeof i) != sizeof i) _exit(3);
    }
  }
  close(report[1]);
  int32_t last = -1, value;
  while (last < 40 && read(report[0], &value, sizeof value) == sizeof value) last = value;
  // The child is killed once report 40 arrives. The reads below drain reports already in the pipe,
  // since those records were also reported as added.
  kill(child, SIGKILL);
  while (read(report[0], &value, sizeof value) == sizeof value) last = value;
  close(report[0]);
  // Reaping makes sure the child is gone before the file is reopened.
  waitpid(child, nullptr, 0);

  ASSERT_TRUE(stores_.OpenStore(Path(AttachmentStoreSchema()), kAttachmentAlias));
  // Every reported record must be on disk. Records added after the last report may be present too,
  // hence "at least".
  ASSERT_GE(stores_.RecordCount(), last + 1);
  for (int32_t i = 0; i <= last; ++i) {
    // Each reported record is checked at its own position for its exact id and data.
    stores_.GoToRecord(i);
    ASSERT_EQ(stores_.ReadText(kAttachmentMailId), std::to_string(i));
    ASSERT_EQ(stores_.ReadBytes(kAttachmentData), std::string(4096, static_cast<char>('a' + i % 26)));
  }
}

}  // namespace
}  // namespace vostrel::core

namespace vostrel::core {
namespace {

// Every named field reaches the field of that name and reads back unchanged:
// the order of the values written matches the schema.
TEST_F(RecordStoreTest, MailAndAttachmentRecordsRoundTripByFieldName) {
  ASSERT_TRUE(stores_.OpenStore(Path(MailStoreSchema()), kMailAlias));
  ASSERT_TRUE(stores_.OpenStore(Path(AttachmentStoreSchema()), kAttachmentAlias));
  // Values follow MailRecord's member order. Distinct values in every field make a field written
  // to the wrong place show as a mismatch.
  MailRecord mail{"id-1", "a@x.cn", "主题", DateTime{44000 * 86400LL}, "text", 2, "名字", "reply@x.cn",
                  std::string(1000, 'r'), "<p>html</p>", 1234, 2, "to@x.cn", "cc@x.cn", "bcc@x.cn", "send@x.cn"};
  // A copy is kept for comparing after AddMailRecord, whose call may change mail.
  const MailRecord written = mail;
  ASSERT_TRUE(AddMailRecord(stores_, mail));
  EXPECT_EQ(mail.raw_source, written.raw_source);  // lent and given back
  // The mail store is selected before reading its current record, the one just added.
  stores_.SelectStore(kMailAlias);
  const MailRecord read = ReadCurrentMail(stores_);
  EXPECT_EQ(std::tie(read.id, read.sender_address, read.subject, read.plain_text, read.sender_name,
                     read.reply_address, read.raw_source, read.html_text, read.to_addresses, read.cc_addresses,
                     read.bcc_addresses, read.send_reply_address),
            std::tie(written.id, written.sender_address, written.subject, written.plain_text, written.sender_name,
                     written.reply_address, written.raw_source, written.html_text, written.to_addresses,
                     written.cc_addresses, written.bcc_addresses, written.send_reply_address));
  // Date, counts and status are compared apart from the text fields, the date by its seconds.
  EXPECT_EQ(std::tie(read.date.seconds, read.attachment_count, read.size, read.status),
            std::tie(written.date.seconds, written.attachment_count, written.size, written.status));

  // The length form of std::string keeps the embedded NUL bytes, so all five binary bytes are
  // written.
  AttachmentRecord attachment{"id-1", 5, "image/png", "图.png", "base64", std::string("\0\1\2\3\4", 5), true};
  ASSERT_TRUE(AddAttachmentRecord(stores_, attachment));
  stores_.SelectStore(kAttachmentAlias);
  const AttachmentRecord back = ReadCurrentAttachment(stores_);
  EXPECT_EQ(std::tie(back.mail_id, back.size, back.type, back.file_name, back.encoding, back.data, back.is_inline),
            std::tie(attachment.mail_id, attachment.size, attachment.type, attachment.file_name,
                     attachment.encoding, attachment.data, attachment.is_inline));
}

}  // namespace
}  // namespace vostrel::core
