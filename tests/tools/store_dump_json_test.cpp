// The JSON dump stays valid JSON whatever bytes a field holds, and loses none.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/store/record_file.h"
#include "platform/text/encoding.h"
#include "tests/support/temp_folder.h"
#include "tools/store_dump.h"

namespace vostrel::tools {
namespace {

using store::Bytes;
using store::FieldType;

TEST(StoreDumpJson, TextThatIsNotUtf8AndBytesAreBase64Objects) {
  test::TempFolder folder;
  const std::string path = folder.File("mixed.edb");
  ASSERT_TRUE(store::RecordFile::Create(
      path, {{"主题", FieldType::kText}, {"原始信息", FieldType::kText}, {"数据", FieldType::kBytes},
             {"个数", FieldType::kInteger}, {"标志", FieldType::kBoolean}},
      false));
  {
    auto file = store::RecordFile::Open(path);
    ASSERT_TRUE(file);
    // An 8-bit GBK raw source, binary data, and a text cut inside a character.
    ASSERT_TRUE(file->Append({std::string("\xE4\xB8\xAD\xE6\x96\x87"), std::string("\xD6\xD0\xCE\xC4 raw"),
                              Bytes{std::string("\0\xFF" "ab", 4)}, 7, true}));
    ASSERT_TRUE(file->Append({std::string("q\"\\\n\x01"), std::string("ok\xE4\xB8"), Bytes{}, -1, false}));
  }
  std::ostringstream out;
  ASSERT_TRUE(DumpStore(path, true, out));
  EXPECT_TRUE(text::IsValidUtf8(out.str()));
  EXPECT_EQ(out.str(),
            "{\"主题\":\"中文\",\"原始信息\":{\"base64\":\"1tDOxCByYXc=\"},\"数据\":{\"base64\":\"AP9hYg==\"},"
            "\"个数\":7,\"标志\":true}\n"
            "{\"主题\":\"q\\\"\\\\\\n\\u0001\",\"原始信息\":{\"base64\":\"b2vkuA==\"},\"数据\":{\"base64\":\"\"},"
            "\"个数\":-1,\"标志\":false}\n");
}

}  // namespace
}  // namespace vostrel::tools
