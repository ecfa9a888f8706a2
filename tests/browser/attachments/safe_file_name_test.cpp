// Names that senders choose for their attachments, made safe to write.
#include <gtest/gtest.h>

#include "browser/safe_file_name.h"
#include "platform/text/encoding.h"

namespace vostrel::test {
namespace {

using browser::SafeFileName;

// Path parts are dropped and the last part is kept. Empty, dot and slash-ended names fall back to
// "附件". CON, NUL, LPT1 and COM1–9 get a leading "_" in any case or with any extension, but CONSOLE
// and COM10 do not. Tab, CR, LF, ":?<>|\"*" each become "_". Trailing dots and spaces are removed.
TEST(SafeFileName, HostileAndOrdinaryNames) {
  const struct {
    std::string name;
    std::string safe;
  } cases[] = {
      {"报告.pdf", "报告.pdf"},
      {"../../x", "x"},
      {"/etc/x", "x"},
      {"a\\..\\b", "b"},
      {"..", "附件"},
      {".", "附件"},
      {"", "附件"},
      {"dir/", "附件"},
      {"CON", "_CON"},
      {"con.txt", "_con.txt"},
      {"NUL .tar.gz", "_NUL .tar.gz"},
      {"LPT1", "_LPT1"},
      {"com9.log", "_com9.log"},
      {"CONSOLE", "CONSOLE"},
      {"COM10", "COM10"},
      {"a\tb\r\n.txt", "a_b__.txt"},
      {"x:y?<z>|\"*.txt", "x_y__z____.txt"},
      {"report. . ", "report"},
      {".profile", ".profile"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.name), c.safe) << c.name;
}

// A cut on a character boundary loses at most a few bytes, so the length must stay within three
// bytes of the limit and still be valid UTF-8.
TEST(SafeFileName, LongNamesCutOnCharacterBoundaryKeepingExtension) {
  std::string chinese;
  for (int i = 0; i < 100; ++i) chinese += "名";  // 300 bytes
  const struct {
    std::string name;
    std::string extension;
  } cases[] = {
      {chinese + ".txt", ".txt"},
      {"a" + chinese, ""},  // an odd cut point inside a character
      {std::string(300, 'x') + ".pdf", ".pdf"},
      {"CON." + chinese, ""},
      {"x." + chinese, ""},  // an extension too long to keep
  };
  for (const auto& c : cases) {
    const std::string safe = SafeFileName(c.name);
    EXPECT_LE(safe.size(), browser::kMaxFileNameBytes) << c.name;
    EXPECT_GE(safe.size(), browser::kMaxFileNameBytes - 3) << c.name;
    EXPECT_TRUE(text::IsValidUtf8(safe)) << c.name;
    EXPECT_TRUE(safe.ends_with(c.extension)) << c.name;
  }
}

// The number goes before the last extension only, so "a.tar.gz" becomes "a.tar(2).gz". A name
// starting with a dot counts as having none. In the long case, 231 stem bytes plus "(12).txt" make
// 239 bytes.
TEST(NumberedFileName, NumberGoesBeforeTheExtensionWithinTheLimit) {
  std::string chinese;
  for (int i = 0; i < 100; ++i) chinese += "名";
  const struct {
    std::string safe;
    int number;
    std::string numbered;
  } cases[] = {
      {"附件", 2, "附件(2)"},
      {"x.txt", 3, "x(3).txt"},
      {"a.tar.gz", 2, "a.tar(2).gz"},
      {".profile", 2, ".profile(2)"},
      {SafeFileName(chinese + ".txt"), 12, SafeFileName(chinese).substr(0, 231) + "(12).txt"},
  };
  for (const auto& c : cases) {
    const std::string numbered = browser::NumberedFileName(c.safe, c.number);
    EXPECT_EQ(numbered, c.numbered) << c.safe;
    EXPECT_LE(numbered.size(), browser::kMaxFileNameBytes) << c.safe;
    EXPECT_TRUE(text::IsValidUtf8(numbered)) << c.safe;
  }
}

}  // namespace
}  // namespace vostrel::test
