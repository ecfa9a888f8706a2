// Building an outgoing mail with a 25 MB attachment into a sink that only
// counts, as the SMTP client streams it to the socket: the Base64 encoder's
// speed and the peak memory of the whole build, measured against the
// attachment's size.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "platform/text/base64.h"
#include "platform/mime/message_builder.h"

namespace vostrel::bench {
namespace {

constexpr size_t kAttachmentBytes = 25 * 1024 * 1024;

// Bytes that do not compress or repeat, like a real archive.
std::string MakeAttachment() {
  std::string data(kAttachmentBytes, '\0');
  uint32_t x = 12345;
  for (char& c : data) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 24);
  }
  return data;
}

// The process's resident-set peak in bytes (Linux), and a way to restart it.
int64_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return -1;
}

void RestartPeakMeasure() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_Base64Lines(benchmark::State& state) {
  const std::string data = MakeAttachment();
  std::string out;
  for (auto _ : state) {
    out.clear();
    text::AppendBase64Lines(data, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64Lines)->Unit(benchmark::kMillisecond);

void BM_BuildMailWith25MbAttachment(benchmark::State& state) {
  std::vector<mime::OutgoingAttachment> files;
  files.push_back({"archive.bin", MakeAttachment()});
  mime::OutgoingMail mail;
  mail.subject = "\xE5\xA4\xA7\xE9\x99\x84\xE4\xBB\xB6";  // 大附件
  mail.text = "see the attached file";
  mail.to = {{"", "to@example.com"}};
  mail.sender = "me@example.com";
  mail.attachments = files;
  mime::MessageStamp stamp;
  stamp.message_id = "bench@example.com";
  // The peak counts the attachment as the caller holds it, once, plus
  // whatever the build adds.
  RestartPeakMeasure();
  int64_t written = 0;
  for (auto _ : state) {
    written = 0;
    const auto error = mime::BuildMessage(mail, stamp, [&](std::string_view piece) {
      written += static_cast<int64_t>(piece.size());
      return true;
    });
    if (error != mime::BuildError::kNone) state.SkipWithError("build failed");
  }
  const double peak = static_cast<double>(PeakResidentBytes());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAttachmentBytes));
  state.counters["message_MB"] = static_cast<double>(written) / (1024 * 1024);
  state.counters["peak_rss_MB"] = peak / (1024 * 1024);
  state.counters["peak_rss_per_attachment"] = peak / kAttachmentBytes;
}
BENCHMARK(BM_BuildMailWith25MbAttachment)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vostrel::bench

BENCHMARK_MAIN();
