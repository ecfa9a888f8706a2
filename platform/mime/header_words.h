#pragma once

#include <string>
#include <string_view>

namespace vostrel::mime {

// A UTF-8 text as RFC 2047 "B" words, in the bytes it takes on the wire
// (GBK, characters outside GBK as GB18030) and labelled with the smallest of
// us-ascii, gb2312, gbk and gb18030 that holds it. Each word holds whole
// characters and whole Base64 groups, at most 62 Base64 characters, so every
// word decodes on its own; the words are joined by a folded line break
// ("\r\n "). An empty text gives an empty text.
std::string EncodeWords(std::string_view utf8);

// A UTF-8 text as the RFC 2231 extended parameter `name`, in the same bytes
// and charset label: `name*=gbk''%D6%D0.txt`, or for a long text numbered
// pieces on folded lines (`name*0*=gbk''...;\r\n name*1*=...`), so no line
// grows long whatever the text.
std::string ExtendedParameter(std::string_view name, std::string_view utf8);

}  // namespace vostrel::mime
