// Message parsing throughput: the generated mailbox of the receive benchmark
// (UTF-8 throughout, every third message with two attachments), and mail as
// Chinese mailers write it (GBK encoded words in the headers, a GB2312 body
// and an HTML part, a named attachment), which goes through the converters.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/mime/parse_mail.h"
#include "tests/receive/mail_fixtures.h"

namespace {

constexpr size_t kBodyBytes = 20'000;

std::vector<std::string> GeneratedMailbox() {
  std::vector<std::string> mails;
  for (int i = 0; i < 100; ++i) mails.push_back(vostrel::test::GeneratedMail(i, i % 3 == 0, kBodyBytes));
  return mails;
}

// "中文" in GBK, repeated to a body of about `bytes`.
std::string GbkMail(int index, size_t bytes) {
  std::string body;
  while (body.size() < bytes) body += "\xD6\xD0\xCE\xC4 line " + std::to_string(body.size()) + "\r\n";
  const std::string n = std::to_string(index);
  return "From: =?gbk?B?wO7LxA==?= <li" + n + "@example.cn>\r\n"
         "To: =?gb2312?B?1tDOxA==?= <xm@example.cn>\r\n"
         "Subject: =?gbk?B?sai45g==?= " + n + " =?gb2312?Q?=D6=D0=CE=C4?=\r\n"
         "Date: Mon, 2 Jan 2014 08:00:00 +0800\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
         "--b1\r\nContent-Type: multipart/alternative; boundary=\"b2\"\r\n\r\n"
         "--b2\r\nContent-Type: text/plain; charset=gb2312\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + body +
         "--b2\r\nContent-Type: text/html; charset=gbk\r\nContent-Transfer-Encoding: 8bit\r\n\r\n<p>" + body +
         "</p>\r\n--b2--\r\n"
         "--b1\r\nContent-Type: application/octet-stream; name=\"=?gbk?B?sai45g==?=.doc\"\r\n"
         "Content-Disposition: attachment; filename=\"=?gbk?B?sai45g==?=.doc\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\nAAECAwQF/w==\r\n--b1--\r\n";
}

std::vector<std::string> GbkMailbox(size_t body_bytes) {
  std::vector<std::string> mails;
  for (int i = 0; i < 100; ++i) mails.push_back(GbkMail(i, body_bytes));
  return mails;
}

void ParseAll(benchmark::State& state, const std::vector<std::string>& mails) {
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& mail : mails) {
      vostrel::mime::MailInfo info = vostrel::mime::ParseMail(mail);
      benchmark::DoNotOptimize(info);
      bytes += static_cast<int64_t>(mail.size());
    }
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mails.size()));
}

void BM_ParseGeneratedMailbox(benchmark::State& state) { ParseAll(state, GeneratedMailbox()); }
void BM_ParseGbkMail(benchmark::State& state) { ParseAll(state, GbkMailbox(static_cast<size_t>(state.range(0)))); }

BENCHMARK(BM_ParseGeneratedMailbox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseGbkMail)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
