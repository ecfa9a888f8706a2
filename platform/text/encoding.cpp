#include "platform/text/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <memory>
#include <vector>

namespace vostrel::text {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// An iconv descriptor for one direction between two charsets.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; each byte iconv rejects is skipped and replaced.
  // Starts from the initial state, whatever an earlier use left behind.
  std::string Run(std::string_view in, std::string_view replacement) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(in.size() * 3 / 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char buffer[4096];
    while (src_left > 0) {
      char* dst = buffer;
      size_t dst_left = sizeof(buffer);
      const size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(buffer, sizeof(buffer) - dst_left);
      if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
      // EILSEQ or EINVAL (truncated tail): drop one byte and carry on.
      out.append(replacement);
      ++src;
      --src_left;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buffer;
    size_t dst_left = sizeof(buffer);
    iconv(cd_, nullptr, nullptr, &dst, &dst_left);
    out.append(buffer, sizeof(buffer) - dst_left);
    return out;
  }

 private:
  iconv_t cd_;
};

// Opening a descriptor costs more than converting an encoded word or a
// small body part, so each thread keeps the ones it used last, one per
// direction and charset; a mail names one to three charsets. A label iconv
// does not know is kept too, so it is not looked up again and again.
class ConverterCache {
 public:
  Converter& Get(std::string_view to, std::string_view from) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.to == to && e.from == from; });
    if (found != entries_.end()) {
      std::rotate(found, found + 1, entries_.end());  // the most recent last
      return *entries_.back().converter;
    }
    if (entries_.size() == kMaxEntries) entries_.erase(entries_.begin());
    Entry entry{std::string(to), std::string(from), nullptr};
    entry.converter = std::make_unique<Converter>(entry.to.c_str(), entry.from.c_str());
    entries_.push_back(std::move(entry));
    return *entries_.back().converter;
  }

 private:
  static constexpr size_t kMaxEntries = 8;
  struct Entry {
    std::string to, from;
    std::unique_ptr<Converter> converter;
  };
  std::vector<Entry> entries_;
};

// Per thread, so no descriptor is ever used by two at once.
Converter& CachedConverter(std::string_view to, std::string_view from) {
  thread_local ConverterCache cache;
  return cache.Get(to, from);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '"')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '"')) s.remove_suffix(1);
  return s;
}

// What a charset label names: the decoders below, or an iconv name.
constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kGb18030 = "GB18030";
constexpr std::string_view kHz = "HZ";
constexpr std::string_view kUtf16Le = "UTF-16LE";
constexpr std::string_view kUtf16Be = "UTF-16BE";

struct Label {
  std::string_view label;
  std::string_view decoder;
};

// The labels mailers write for the Unicode and East Asian encodings (the web's
// label table, plus codec names some mailers emit), looked up before iconv sees
// a label. gb2312 and gbk are read as GB18030, a superset that decodes their
// bytes the same; Big5 as Big5-HKSCS, Shift_JIS as CP932 and EUC-KR as CP949,
// the supersets those labels stand for in practice. The ISO-2022 and HZ forms
// get real decoders: their text is never replaced wholesale.
constexpr Label kLabels[] = {
    {"unicode-1-1-utf-8", kUtf8}, {"unicode11utf8", kUtf8}, {"unicode20utf8", kUtf8},
    {"utf-8", kUtf8}, {"utf8", kUtf8}, {"x-unicode20utf8", kUtf8},
    {"chinese", kGb18030}, {"csgb2312", kGb18030}, {"csiso58gb231280", kGb18030},
    {"gb2312", kGb18030}, {"gb_2312", kGb18030}, {"gb_2312-80", kGb18030},
    {"gbk", kGb18030}, {"iso-ir-58", kGb18030}, {"x-gbk", kGb18030}, {"gb18030", kGb18030},
    {"cp936", kGb18030}, {"ms936", kGb18030}, {"windows-936", kGb18030},
    {"euc-cn", kGb18030}, {"x-euc-cn", kGb18030}, {"euc_cn", kGb18030},
    {"eucgb2312_cn", kGb18030}, {"gb2312_80", kGb18030},
    {"big5", "BIG5-HKSCS"}, {"big5-hkscs", "BIG5-HKSCS"}, {"cn-big5", "BIG5-HKSCS"},
    {"csbig5", "BIG5-HKSCS"}, {"x-x-big5", "BIG5-HKSCS"}, {"big5_tw", "BIG5-HKSCS"},
    {"cseucpkdfmtjapanese", "EUC-JP"}, {"euc-jp", "EUC-JP"}, {"x-euc-jp", "EUC-JP"},
    {"csiso2022jp", "ISO-2022-JP-2"}, {"iso-2022-jp", "ISO-2022-JP-2"},
    {"csshiftjis", "CP932"}, {"ms932", "CP932"}, {"ms_kanji", "CP932"}, {"shift-jis", "CP932"},
    {"shift_jis", "CP932"}, {"sjis", "CP932"}, {"windows-31j", "CP932"}, {"x-sjis", "CP932"},
    {"cseuckr", "CP949"}, {"csksc56011987", "CP949"}, {"euc-kr", "CP949"}, {"iso-ir-149", "CP949"},
    {"korean", "CP949"}, {"ks_c_5601-1987", "CP949"}, {"ks_c_5601-1989", "CP949"},
    {"ksc5601", "CP949"}, {"ksc_5601", "CP949"}, {"windows-949", "CP949"},
    {"csiso2022kr", "ISO-2022-KR"}, {"iso-2022-kr", "ISO-2022-KR"},
    {"iso-2022-cn", "ISO-2022-CN"}, {"iso-2022-cn-ext", "ISO-2022-CN-EXT"}, {"hz-gb-2312", kHz},
    {"unicodefffe", kUtf16Be}, {"utf-16be", kUtf16Be},
    {"csunicode", kUtf16Le}, {"iso-10646-ucs-2", kUtf16Le}, {"ucs-2", kUtf16Le}, {"unicode", kUtf16Le},
    {"unicodefeff", kUtf16Le}, {"utf-16", kUtf16Le}, {"utf-16le", kUtf16Le},
};

std::string_view KnownDecoder(std::string_view label) {
  for (const Label& entry : kLabels) {
    if (entry.label == label) return entry.decoder;
  }
  return {};
}

bool IsAsciiCharset(const std::string& name) {
  return name == "us-ascii" || name == "ascii" || name == "ansi_x3.4-1968";
}

// Length of the well-formed UTF-8 sequence at the start of `s`, 0 if none.
size_t SequenceLength(std::string_view s) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Valid UTF-8 passes through; each malformed byte becomes U+FFFD.
std::string RepairUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Valid runs are copied whole: appending character by character was a
  // large part of reading a long text.
  size_t run = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t length = SequenceLength(bytes.substr(i));
    if (length != 0) {
      i += length;
      continue;
    }
    out.append(bytes.substr(run, i - run));
    out.append(kReplacementUtf8);
    run = ++i;
  }
  out.append(bytes.substr(run));
  return out;
}

// Undeclared, ASCII-labelled or unknown: trust valid UTF-8, else the local GBK.
std::string DecodeUndeclared(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return GbkToUtf8(bytes);
}

std::string ConvertWithIconv(std::string_view bytes, std::string_view from) {
  Converter& converter = CachedConverter(kUtf8, from);
  if (!converter.ok()) return DecodeUndeclared(bytes);
  return converter.Run(bytes, kReplacementUtf8);
}

// UTF-16 in the labelled byte order, unless a byte-order mark says otherwise.
std::string DecodeUtf16(std::string_view bytes, std::string_view labelled) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return ConvertWithIconv(bytes.substr(2), "UTF-16LE");
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return ConvertWithIconv(bytes.substr(2), "UTF-16BE");
  return ConvertWithIconv(bytes, labelled);
}

// HZ (RFC 1843): ASCII, with GB2312 rows in 7-bit pairs between "~{" and "~}".
// The pairs become EUC bytes for the GB18030 decoder; a broken pair becomes a
// byte that decoder rejects, so it shows as U+FFFD rather than vanishing.
std::string DecodeHz(std::string_view bytes) {
  constexpr char kInvalid = '\xFF';
  std::string gb;
  gb.reserve(bytes.size());
  bool in_gb = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    const char next = i + 1 < bytes.size() ? bytes[i + 1] : '\0';
    if (c == '~' && (next == '{' || next == '}')) {
      in_gb = next == '{';
      ++i;
    } else if (c == '\r' || c == '\n') {
      in_gb = false;  // a line never carries GB mode over
      gb += c;
    } else if (in_gb) {
      const auto lead = static_cast<unsigned char>(c), trail = static_cast<unsigned char>(next);
      if (lead >= 0x21 && lead <= 0x7E && trail >= 0x21 && trail <= 0x7E) {
        gb += static_cast<char>(lead | 0x80);
        gb += static_cast<char>(trail | 0x80);
        ++i;
      } else {
        gb += kInvalid;
      }
    } else if (c == '~' && next == '~') {
      gb += '~';
      ++i;
    } else if (c == '~' && next == '\n') {
      ++i;  // a soft line break
    } else {
      gb += c;
    }
  }
  return GbkToUtf8(gb);
}

// Which charset each two-byte GB18030 code needs, found once by decoding the
// code with each narrower decoder: a code belongs to the smallest charset
// whose decoder reads it as the same character (so a code GB 2312 maps
// differently, such as A1A4, needs gbk).
constexpr unsigned kFirstLead = 0x81, kLastLead = 0xFE, kFirstTrail = 0x40, kLastTrail = 0xFE;
constexpr size_t kTrailCount = kLastTrail - kFirstTrail + 1;
using PairTable = std::array<GbCharset, (kLastLead - kFirstLead + 1) * kTrailCount>;

PairTable BuildPairTable() {
  PairTable table;
  Converter gb18030("UTF-8", "GB18030"), gbk("UTF-8", "GBK"), gb2312("UTF-8", "GB2312");
  constexpr std::string_view kFailed = "\xFF";  // never equal to a decoded character
  for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
    for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
      const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string_view code(pair, 2);
      const std::string wanted = gb18030.Run(code, kFailed);
      GbCharset needed = GbCharset::kGb18030;
      if (wanted.find(kFailed) == std::string::npos) {
        if (gb2312.ok() && gb2312.Run(code, kFailed) == wanted) {
          needed = GbCharset::kGb2312;
        } else if (gbk.ok() && gbk.Run(code, kFailed) == wanted) {
          needed = GbCharset::kGbk;
        }
      }
      table[(lead - kFirstLead) * kTrailCount + (trail - kFirstTrail)] = needed;
    }
  }
  return table;
}

GbCharset PairCharset(unsigned char lead, unsigned char trail) {
  static const PairTable table = BuildPairTable();
  if (trail < kFirstTrail || trail > kLastTrail) return GbCharset::kGb18030;
  return table[(lead - kFirstLead) * kTrailCount + (trail - kFirstTrail)];
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t length = SequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string Utf8ToGbk(std::string_view utf8) { return CachedConverter(kGb18030, kUtf8).Run(utf8, "?"); }

std::string GbkToUtf8(std::string_view gbk) { return CachedConverter(kUtf8, kGb18030).Run(gbk, kReplacementUtf8); }

std::string DecodeToUtf8(std::string_view bytes, std::string_view charset) {
  const std::string name = Lower(Trim(charset));
  const std::string_view decoder = KnownDecoder(name);
  if (decoder == kUtf8) return RepairUtf8(bytes);
  if (decoder == kGb18030) return GbkToUtf8(bytes);
  if (decoder == kHz) return DecodeHz(bytes);
  if (decoder == kUtf16Le || decoder == kUtf16Be) return DecodeUtf16(bytes, decoder);
  if (!decoder.empty()) return ConvertWithIconv(bytes, decoder);
  if (!name.empty() && !IsAsciiCharset(name)) return ConvertWithIconv(bytes, name);
  return DecodeUndeclared(bytes);
}

std::string_view GbCharsetLabel(GbCharset charset) {
  switch (charset) {
    case GbCharset::kUsAscii: return "us-ascii";
    case GbCharset::kGb2312: return "gb2312";
    case GbCharset::kGbk: return "gbk";
    case GbCharset::kGb18030: break;
  }
  return "gb18030";
}

size_t Gb18030CharLength(std::string_view gb18030) {
  if (gb18030.empty()) return 0;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(gb18030[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80 || lead == 0x80 || lead == 0xFF || gb18030.size() < 2) return 1;
  const unsigned char second = byte(1);
  if (second >= 0x30 && second <= 0x39) {
    const bool four = gb18030.size() >= 4 && byte(2) >= 0x81 && byte(2) <= 0xFE && byte(3) >= 0x30 && byte(3) <= 0x39;
    return four ? 4 : 1;
  }
  return second >= 0x40 && second <= 0xFE && second != 0x7F ? 2 : 1;
}

GbCharset NeededGbCharset(std::string_view gb18030) {
  GbCharset needed = GbCharset::kUsAscii;
  while (!gb18030.empty() && needed != GbCharset::kGb18030) {
    const size_t length = Gb18030CharLength(gb18030);
    const auto lead = static_cast<unsigned char>(gb18030[0]);
    GbCharset here = GbCharset::kGb18030;  // four-byte codes and malformed bytes
    if (length == 1 && lead < 0x80) {
      here = GbCharset::kUsAscii;
    } else if (length == 2) {
      here = PairCharset(lead, static_cast<unsigned char>(gb18030[1]));
    }
    needed = std::max(needed, here);
    gb18030.remove_prefix(length);
  }
  return needed;
}

GbCharset NeededGbCharsetOfUtf8(std::string_view utf8) { return NeededGbCharset(Utf8ToGbk(utf8)); }

}  // namespace vostrel::text
