#pragma once

#include <string>
#include <string_view>

namespace vostrel::manage {

// A raw source as the window shows it for reading: valid UTF-8 as it is,
// anything else read as GB18030 (which holds every GBK and GB2312 byte pair),
// so that no byte turns into a question mark.
struct ShownRawSource {
  std::string text;  // UTF-8
  bool is_utf8 = true;
};

ShownRawSource ShowRawSource(std::string_view raw);

// The bytes a save writes. While the box still holds the text it was given
// (`unedited_text`, as the box read it back), the source exactly as the
// server sent it: decoding and encoding again could change bytes. An edited
// text goes back in the encoding it was shown in, with CR LF line breaks when
// the source had them (the box keeps bare line feeds).
std::string RawSourceToSave(std::string_view raw, const ShownRawSource& shown, const std::string& unedited_text,
                            const std::string& box_text);

}  // namespace vostrel::manage
