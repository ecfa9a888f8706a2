#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vostrel::text {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// UTF-8 to the GBK bytes written at the program's edges. Characters outside
// GBK come out as GB18030, which encodes every GBK character the same way.
// Malformed UTF-8 input becomes '?'.
std::string Utf8ToGbk(std::string_view utf8);

// GBK (read as GB18030) to UTF-8; malformed bytes become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// Bytes in a declared charset to UTF-8. The labels mailers write for the
// Unicode and East Asian encodings are known by every alias (gb2312 and gbk
// are read as GB18030; HZ and the ISO-2022 forms are decoded); other labels go
// to iconv. An empty, ASCII or unknown charset keeps valid UTF-8 and reads
// anything else as GB18030. Malformed sequences become U+FFFD.
std::string DecodeToUtf8(std::string_view bytes, std::string_view charset);

// The Chinese charsets a text may be labelled with on the wire, smallest
// first; each holds every character of the ones before it.
enum class GbCharset { kUsAscii, kGb2312, kGbk, kGb18030 };

// The label receivers know: "us-ascii", "gb2312", "gbk" or "gb18030".
std::string_view GbCharsetLabel(GbCharset charset);

// Bytes of the GB18030 character at the start of `gb18030`: 1, 2 or 4; a
// malformed or cut-off sequence counts its first byte alone. 0 when empty.
size_t Gb18030CharLength(std::string_view gb18030);

// The smallest charset whose decoder reads every character of these GB18030
// bytes (as Utf8ToGbk writes them) as the same character. Malformed bytes
// need gb18030.
GbCharset NeededGbCharset(std::string_view gb18030);

// The same for a UTF-8 text, as it will be written by Utf8ToGbk.
GbCharset NeededGbCharsetOfUtf8(std::string_view utf8);

}  // namespace vostrel::text
