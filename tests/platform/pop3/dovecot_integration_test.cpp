/*
 * Runs the POP3 client against a real Dovecot instance that DovecotServer starts, and goes no
 * further when Dovecot is not installed. The first test adds three messages, then checks STAT,
 * LIST sizes, UIDL and RETR against the exact bytes that were added, a refused wrong password, and
 * QUIT. The second test fetches 300 messages twice through FetchAll, each time on a fresh
 * connection: once one request at a time and once pipelined. It requires both results to equal the
 * added bytes.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "platform/pop3/pop3_client.h"
#include "tests/platform/pop3/dovecot_server.h"
#include "tests/support/real_server.h"

namespace vostrel::pop3 {
namespace {

TEST(DovecotIntegrationTest, FetchesEveryMessageByteForByte) {
  // IsInstalled only checks that the Dovecot binary is executable, so this guard runs before any
  // folder or process work.
  VOSTREL_REQUIRE_INSTALLED(test::DovecotServer::IsInstalled(), "dovecot");
  // The second message has lines that start with dots and a line holding only a dot, which must
  // survive stuffing on the wire and unstuffing in the client. The third carries raw 8-bit body
  // bytes and a 200000-byte line, so one answer spans many reads.
  const std::vector<std::string> messages = {
      "From: a@example.com\r\nSubject: one\r\n\r\nfirst body\r\n",
      "From: b@example.com\r\nSubject: two\r\n\r\n.starts with a dot\r\n..two dots\r\n.\r\nend\r\n",
      "From: c@example.com\r\nSubject: =?gbk?B?1tDOxA==?=\r\nContent-Type: text/plain; charset=gbk\r\n"
      "\r\n\xD6\xD0\xCE\xC4\r\n" + std::string(200000, 'x') + "\r\n",
  };
  test::DovecotServer server;
  // Messages go in before Start, and AddMessage names them so they keep this order; the
  // index-by-index comparison below relies on that.
  for (const std::string& message : messages) ASSERT_TRUE(server.AddMessage(message));
  ASSERT_TRUE(server.Start());

  Pop3Client client;
  // The same 5000 ms limit and three attempts as FetchAll; the error code is printed on failure to
  // tell a refused login from a timeout.
  ASSERT_TRUE(client.Connect(server.address(), kStandardPort, server.user(), server.password(), 5000, 3))
      << static_cast<int>(client.LastError());
  int64_t count = 0, total = 0;
  ASSERT_TRUE(client.Stat(count, total)) << static_cast<int>(client.LastError());
  ASSERT_EQ(count, 3);
  std::vector<int64_t> sizes;
  ASSERT_TRUE(client.ListSizes(count, sizes)) << static_cast<int>(client.LastError());
  int64_t listed_total = 0;
  for (int64_t n = 1; n <= count; ++n) {
    const std::string& expected = messages[static_cast<size_t>(n - 1)];
    // Each LIST size must equal the stored byte count exactly; the messages already use CRLF
    // throughout.
    EXPECT_EQ(sizes[static_cast<size_t>(n - 1)], static_cast<int64_t>(expected.size()));
    listed_total += sizes[static_cast<size_t>(n - 1)];
    std::string id;
    EXPECT_TRUE(client.UniqueId(n, id));
    EXPECT_FALSE(id.empty());
    std::string raw;
    ASSERT_TRUE(client.Retrieve(n, raw)) << static_cast<int>(client.LastError());
    EXPECT_EQ(raw, expected) << "message " << n;
  }
  // STAT's total and the sum of the per-message LIST sizes must agree.
  EXPECT_EQ(total, listed_total);

  // A wrong password is refused by the real server too.
  Pop3Client intruder;
  // One attempt suffices, because a refused login is not retried by the client anyway.
  EXPECT_FALSE(intruder.Connect(server.address(), kStandardPort, server.user(), "wrong", 5000, 1));
  EXPECT_EQ(intruder.LastError(), Pop3Error::kLoginRefused);
  // The first client stays connected while the intruder is refused, and Quit leaves it
  // disconnected.
  client.Quit();
  EXPECT_FALSE(client.IsConnected());
}

// Every message of a mailbox, fetched by a fresh connection, one request at
// a time or each call naming the rest as next.
std::vector<std::string> FetchAll(const test::DovecotServer& server, bool pipelined, bool& offered) {
  // When connect, STAT or LIST fails, the result is returned short, empty here, and offered is
  // left untouched; the caller's size check then fails.
  Pop3Client client;
  std::vector<std::string> fetched;
  if (!client.Connect(server.address(), kStandardPort, server.user(), server.password(), 5000, 3)) return fetched;
  int64_t count = 0, total = 0;
  std::vector<int64_t> sizes;
  if (!client.Stat(count, total) || !client.ListSizes(count, sizes)) return fetched;
  std::vector<int64_t> numbers(static_cast<size_t>(count));
  std::iota(numbers.begin(), numbers.end(), 1);
  for (size_t i = 0; i < numbers.size(); ++i) {
    std::string raw;
    // Pipelined mode passes every later number as next, which lets the client send requests ahead;
    // otherwise an empty span keeps it to one request per answer.
    const auto next = pipelined ? std::span<const int64_t>(numbers).subspan(i + 1) : std::span<const int64_t>();
    EXPECT_TRUE(client.Retrieve(numbers[i], raw, next)) << numbers[i] << " " << static_cast<int>(client.LastError());
    fetched.push_back(std::move(raw));
  }
  // Read after the fetch: the client only learns about pipelining when a call names messages to
  // follow, so the one-at-a-time run reports false even though Dovecot supports it.
  offered = client.PipeliningOffered();
  client.Quit();
  return fetched;
}

TEST(DovecotIntegrationTest, PipelinedFetchEqualsOneAtATime) {
  VOSTREL_REQUIRE_INSTALLED(test::DovecotServer::IsInstalled(), "dovecot");
  // Sizes from a few hundred bytes to some 300 KB, so answers both fit many
  // to a read and span many reads; dot lines test the unstuffing in between.
  std::vector<std::string> messages;
  for (int i = 0; i < 300; ++i) {
    std::string body;
    const int lines = (i * 37) % 101 == 0 ? 5000 : 3 + (i * 7) % 60;
    for (int k = 0; k < lines; ++k) body += (k % 9 == 0 ? "." : "") + std::string(20 + (i + k) % 50, 'a' + i % 26) + "\r\n";
    messages.push_back("From: m" + std::to_string(i) + "@example.com\r\nSubject: " + std::to_string(i) + "\r\n\r\n" +
                       body);
  }
  test::DovecotServer server;
  for (const std::string& message : messages) ASSERT_TRUE(server.AddMessage(message));
  ASSERT_TRUE(server.Start());
  // Starts true so that the EXPECT_FALSE after the first fetch proves FetchAll wrote it.
  bool offered = true;
  const std::vector<std::string> one_at_a_time = FetchAll(server, false, offered);
  EXPECT_FALSE(offered);  // never asked
  const std::vector<std::string> pipelined = FetchAll(server, true, offered);
  EXPECT_TRUE(offered);
  ASSERT_EQ(pipelined.size(), messages.size());
  // Compares the whole runs first; the loop then names the first message that differs from what
  // was added.
  EXPECT_TRUE(pipelined == one_at_a_time);
  for (size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(pipelined[i], messages[i]) << "message " << i + 1;
}

}  // namespace
}  // namespace vostrel::pop3
