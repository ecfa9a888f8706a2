#include "platform/pop3/pop3_client.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/scripted_server.h"

namespace vostrel::pop3 {
namespace {

using test::LoggedIn;
using test::ScriptedServer;
using After = ScriptedServer::After;

constexpr int kShortLimitMs = 300;
constexpr size_t kOverlong = 1100000;  // beyond the 1 MiB line bound

bool ConnectTo(Pop3Client& client, const ScriptedServer& server, int attempts = 1) {
  return client.Connect(server.address(), kStandardPort, "user", "secret", kShortLimitMs, attempts);
}

TEST(Pop3ClientTest, RefusedLoginIsReportedAndNotRetried) {
  ScriptedServer server({{{"", "+OK\r\n"}, {"USER user", "+OK\r\n"}, {"PASS secret", "-ERR denied\r\n"}},
                         LoggedIn({})});
  Pop3Client client;
  EXPECT_FALSE(ConnectTo(client, server, 3));
  EXPECT_EQ(client.LastError(), Pop3Error::kLoginRefused);
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(server.connections_accepted(), 1);
}

TEST(Pop3ClientTest, StalledGreetingUsesEveryAttemptWithinItsLimit) {
  const ScriptedServer::Script stall = {{"", "", After::kStall}};
  ScriptedServer server({stall, stall, LoggedIn({})});
  Pop3Client client;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ConnectTo(client, server, 2));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(client.LastError(), Pop3Error::kConnectTimeout);
  EXPECT_EQ(server.connections_accepted(), 2);
  EXPECT_LT(elapsed, std::chrono::milliseconds(2 * kShortLimitMs + 1000));
  // The third connection of the script logs in: a later attempt can succeed.
  EXPECT_TRUE(ConnectTo(client, server, 1));
}

TEST(Pop3ClientTest, CredentialsWithLineBreaksAreNotSent) {
  ScriptedServer server({LoggedIn({})});
  Pop3Client client;
  EXPECT_FALSE(client.Connect(server.address(), 110, "user\r\nDELE 1", "secret", kShortLimitMs, 1));
  EXPECT_EQ(client.LastError(), Pop3Error::kBadCredentials);
}

TEST(Pop3ClientTest, StatReportsCountAndSizeBeyond32Bits) {
  ScriptedServer server({LoggedIn({{"STAT", "+OK 3 5000000000\r\n"}})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  int64_t count = 0, bytes = 0;
  ASSERT_TRUE(client.Stat(count, bytes));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(bytes, 5000000000);
  EXPECT_EQ(client.LastError(), Pop3Error::kNone);
}

TEST(Pop3ClientTest, StatFailuresGiveTheirServiceTexts) {
  struct Case {
    const char* name;
    ScriptedServer::Step step;
    Pop3Error error;
  };
  const std::vector<Case> cases = {
      {"refused", {"STAT", "-ERR locked\r\n"}, Pop3Error::kStatRefused},
      {"garbage", {"STAT", "HELLO?\r\n"}, Pop3Error::kStatRefused},
      {"unparsable", {"STAT", "+OK many\r\n"}, Pop3Error::kStatRefused},
      {"overlong", {"STAT", "+OK " + std::string(600, '1') + "\r\n"}, Pop3Error::kStatRefused},
      {"stall", {"STAT", "", After::kStall}, Pop3Error::kStatOther},
      {"early close", {"STAT", "+OK 1", After::kClose}, Pop3Error::kStatOther},
  };
  for (const Case& c : cases) {
    ScriptedServer server({LoggedIn({c.step})});
    Pop3Client client;
    ASSERT_TRUE(ConnectTo(client, server)) << c.name;
    int64_t count = 0, bytes = 0;
    EXPECT_FALSE(client.Stat(count, bytes)) << c.name;
    EXPECT_EQ(client.LastError(), c.error) << c.name;
  }
  Pop3Client unconnected;
  int64_t count = 0, bytes = 0;
  EXPECT_FALSE(unconnected.Stat(count, bytes));
  EXPECT_EQ(unconnected.LastError(), Pop3Error::kNotConnected);
}

TEST(Pop3ClientTest, CommandWhoseReplyTimedOutIsNotResent) {
  ScriptedServer server({LoggedIn({{"STAT", "", After::kStall}})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  int64_t count = 0, bytes = 0;
  EXPECT_FALSE(client.Stat(count, bytes));
  EXPECT_FALSE(client.IsConnected());
  std::vector<int64_t> sizes;
  EXPECT_FALSE(client.ListSizes(1, sizes));
  client.Close();
  EXPECT_EQ(server.received(), (std::vector<std::string>{"USER user", "PASS secret", "STAT"}));
}

TEST(Pop3ClientTest, ListSizesHasOneEntryPerMessage) {
  ScriptedServer server({LoggedIn({{"LIST", "+OK 3 messages\r\n1 120\r\n3 4000000000\r\n4 9\r\n.\r\n"}})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  std::vector<int64_t> sizes;
  ASSERT_TRUE(client.ListSizes(3, sizes));
  EXPECT_EQ(sizes, (std::vector<int64_t>{120, 0, 4000000000}));
}

TEST(Pop3ClientTest, ListFailuresGiveTheirServiceTexts) {
  struct Case {
    const char* name;
    ScriptedServer::Step step;
    Pop3Error error;
  };
  const std::vector<Case> cases = {
      {"refused", {"LIST", "-ERR no such message\r\n"}, Pop3Error::kNoSuchMail},
      {"garbage status", {"LIST", "??\r\n"}, Pop3Error::kListOther},
      {"garbage line", {"LIST", "+OK\r\n1 big\r\n.\r\n"}, Pop3Error::kListOther},
      {"overlong line", {"LIST", "+OK\r\n1 " + std::string(kOverlong, '9') + "\r\n.\r\n"}, Pop3Error::kListOther},
      {"stall", {"LIST", "+OK\r\n1 100\r\n", After::kStall}, Pop3Error::kListOther},
      {"early close", {"LIST", "+OK\r\n1 100\r\n", After::kClose}, Pop3Error::kListOther},
  };
  for (const Case& c : cases) {
    ScriptedServer server({LoggedIn({c.step})});
    Pop3Client client;
    ASSERT_TRUE(ConnectTo(client, server)) << c.name;
    std::vector<int64_t> sizes;
    EXPECT_FALSE(client.ListSizes(1, sizes)) << c.name;
    EXPECT_TRUE(sizes.empty()) << c.name;
    EXPECT_EQ(client.LastError(), c.error) << c.name;
  }
}

TEST(Pop3ClientTest, UniqueIdsComeFromOneListing) {
  ScriptedServer server({LoggedIn({{"UIDL", "+OK\r\n1 aaa\r\n2 bbb\r\n.\r\n"}, {"UIDL 3", "+OK 3 ccc\r\n"}})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  std::string id;
  EXPECT_TRUE(client.UniqueId(2, id));
  EXPECT_EQ(id, "bbb");
  EXPECT_TRUE(client.UniqueId(1, id));
  EXPECT_EQ(id, "aaa");
  EXPECT_TRUE(client.UniqueId(3, id));  // missing from the listing: asked alone
  EXPECT_EQ(id, "ccc");
}

// Servers that break the identifier's syntax: the identifier is the whole
// rest of the line after the number and one blank, so no two differ in
// their first word only and none is cut; a repeated one is passed on as is.
TEST(Pop3ClientTest, UniqueIdIsTheWholeRestOfItsLine) {
  const std::string listing =
      "+OK\r\n"
      "1 same prefix one\r\n"
      "2 same prefix two\r\n"
      "3\ttabbed\r\n"
      "4 trailing blank \r\n"
      "5 bare-lf\n"
      "6 same prefix one\r\n"
      ".\r\n";
  ScriptedServer server({LoggedIn({{"UIDL", listing}}),
                         LoggedIn({{"UIDL", "-ERR one at a time\r\n"},
                                   {"UIDL 1", "+OK 1 alone with blanks\r\n"},
                                   {"UIDL 2", "+OK 7 another message's\r\n"}})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  const std::vector<std::string> expected = {"same prefix one", "same prefix two", "tabbed",
                                             "trailing blank ", "bare-lf",         "same prefix one"};
  for (size_t i = 0; i < expected.size(); ++i) {
    std::string id;
    EXPECT_TRUE(client.UniqueId(static_cast<int64_t>(i + 1), id)) << i + 1;
    EXPECT_EQ(id, expected[i]) << i + 1;
  }
  ASSERT_TRUE(ConnectTo(client, server));
  std::string id;
  EXPECT_TRUE(client.UniqueId(1, id));
  EXPECT_EQ(id, "alone with blanks");
  EXPECT_FALSE(client.UniqueId(2, id));  // the answer names another message
  EXPECT_EQ(id, "");
}

TEST(Pop3ClientTest, UniqueIdFallsBackToSingleRequests) {
  ScriptedServer server({LoggedIn({{"UIDL", "-ERR not that way\r\n"},
                                   {"UIDL 1", "+OK 1 first\r\n"},
                                   {"UIDL 2", "-ERR no such message\r\n"}})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  std::string id;
  EXPECT_TRUE(client.UniqueId(1, id));
  EXPECT_EQ(id, "first");
  EXPECT_FALSE(client.UniqueId(2, id));
  EXPECT_EQ(id, "");
  EXPECT_EQ(client.LastError(), Pop3Error::kIdFailed);
}

TEST(Pop3ClientTest, UniqueIdFailuresNameTheirCause) {
  struct Case {
    const char* name;
    ScriptedServer::Step step;
    Pop3Error error;
  };
  const std::vector<Case> cases = {
      {"early close", {"UIDL", "+OK\r\n1 a", After::kClose}, Pop3Error::kIdClosed},
      {"stall", {"UIDL", "+OK\r\n1 a\r\n", After::kStall}, Pop3Error::kIdTimeout},
      {"overlong", {"UIDL", "+OK\r\n1 " + std::string(kOverlong, 'i') + "\r\n.\r\n"}, Pop3Error::kLineTooLong},
  };
  for (const Case& c : cases) {
    ScriptedServer server({LoggedIn({c.step})});
    Pop3Client client;
    ASSERT_TRUE(ConnectTo(client, server)) << c.name;
    std::string id;
    EXPECT_FALSE(client.UniqueId(1, id)) << c.name;
    EXPECT_EQ(client.LastError(), c.error) << c.name;
    EXPECT_FALSE(client.IsConnected()) << c.name;
  }
}

TEST(Pop3ClientTest, RetrieveUnstuffsDotsAndKeepsLineEnds) {
  const std::string wire =
      "+OK 5 lines\r\n"
      "Subject: dots\r\n"
      "\r\n"
      "..leading dot\r\n"
      "...\r\n"
      "bare LF line\n"
      ". \r\n"
      ".\r\n";
  const std::string expected = "Subject: dots\r\n\r\n.leading dot\r\n..\r\nbare LF line\n \r\n";
  ScriptedServer server({LoggedIn({{"RETR 1", wire}})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  std::vector<std::vector<int>> calls;
  client.SetProgress([&calls](int stage, int number, int bytes) {
    calls.push_back({stage, number, bytes});
    return 1;
  });
  std::string raw;
  ASSERT_TRUE(client.Retrieve(1, raw));
  EXPECT_EQ(raw, expected);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.front(), (std::vector<int>{kStageMessage, 1, 0}));
  int64_t total = 0;
  for (const std::vector<int>& call : calls) {
    EXPECT_EQ(call[0], kStageMessage);
    EXPECT_EQ(call[1], 1);
    total += call[2];
  }
  EXPECT_EQ(total, static_cast<int64_t>(wire.size()));
}

TEST(Pop3ClientTest, RetrieveFailuresLeaveNothing) {
  struct Case {
    const char* name;
    ScriptedServer::Step step;
    Pop3Error error;
  };
  const std::vector<Case> cases = {
      {"refused", {"RETR 1", "-ERR no such message\r\n"}, Pop3Error::kRetrieveFailed},
      {"early close", {"RETR 1", "+OK\r\nSubject: cut\r\n\r\nhalf", After::kClose}, Pop3Error::kRetrieveClosed},
      {"stall", {"RETR 1", "+OK\r\nSubject: slow\r\n", After::kStall}, Pop3Error::kRetrieveTimeout},
      {"overlong line", {"RETR 1", "+OK\r\n" + std::string(kOverlong, 'x') + "\r\n.\r\n"}, Pop3Error::kLineTooLong},
  };
  for (const Case& c : cases) {
    ScriptedServer server({LoggedIn({c.step})});
    Pop3Client client;
    ASSERT_TRUE(ConnectTo(client, server)) << c.name;
    std::string raw = "stale";
    EXPECT_FALSE(client.Retrieve(1, raw)) << c.name;
    EXPECT_EQ(raw, "") << c.name;
    EXPECT_EQ(client.LastError(), c.error) << c.name;
  }
}

// A peer that keeps sending a little never lets a wait reach its limit: the
// answer as a whole must keep pace, at least 1 KiB per limit's span.
TEST(Pop3ClientTest, TricklingAnswersTimeOutLikeSilentOnes) {
  const ScriptedServer::Pace trickle{1, 10};  // 100 bytes a second
  const std::string long_mail = "+OK\r\nSubject: slow\r\n\r\n" + std::string(20000, 'x') + "\r\n.\r\n";
  ScriptedServer greeting({{{"", "+OK " + std::string(400, 'g') + "\r\n", After::kNothing, trickle}}});
  Pop3Client client;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ConnectTo(client, greeting));
  EXPECT_EQ(client.LastError(), Pop3Error::kConnectTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3 * kShortLimitMs));

  ScriptedServer message({LoggedIn({{"RETR 1", long_mail, After::kNothing, trickle}})});
  ASSERT_TRUE(ConnectTo(client, message));
  std::string raw;
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Retrieve(1, raw));
  EXPECT_EQ(client.LastError(), Pop3Error::kRetrieveTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3 * kShortLimitMs));
}

TEST(Pop3ClientTest, SlowButSteadyAnswerArrivesWhole) {
  // 2 KiB per 300 ms span, over more than four spans.
  const std::string body = "Subject: steady\r\n\r\n" + std::string(10000, 's') + "\r\n";
  ScriptedServer server({LoggedIn({{"RETR 1", "+OK\r\n" + body + ".\r\n", After::kNothing, {200, 30}}})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  std::string raw;
  EXPECT_TRUE(client.Retrieve(1, raw)) << static_cast<int>(client.LastError());
  EXPECT_EQ(raw, body);
}

TEST(Pop3ClientTest, TickerRunsWhileWaitingAndCanStop) {
  ScriptedServer server({LoggedIn({{"RETR 1", "+OK\r\n", After::kStall}})});
  Pop3Client client;
  ASSERT_TRUE(client.Connect(server.address(), kStandardPort, "user", "secret", 30000, 1));
  int ticks = 0;
  client.SetTicker([&ticks] { return ++ticks < 5; });
  const auto start = std::chrono::steady_clock::now();
  std::string raw;
  EXPECT_FALSE(client.Retrieve(1, raw));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(client.LastError(), Pop3Error::kCancelled);
  EXPECT_FALSE(client.IsConnected());
}

// LIST bounds each message: a server that lists 100 bytes and sends 2 MiB is
// cut off early; one that counts bare line feeds and sends CRLF still passes.
TEST(Pop3ClientTest, MessageMuchLargerThanListedIsRefused) {
  const std::string crlf_body = [] {
    std::string body = "Subject: lines\r\n\r\n";
    for (int i = 0; i < 2000; ++i) body += "line\r\n";
    return body;
  }();
  const std::string listed_lf_size = std::to_string(crlf_body.size() - 2002);
  std::string two_mib;
  while (two_mib.size() < (2u << 20)) two_mib += std::string(998, 'x') + "\r\n";
  ScriptedServer server({LoggedIn({{"LIST", "+OK\r\n1 100\r\n2 " + listed_lf_size + "\r\n.\r\n"},
                                   {"RETR 1", "+OK\r\n" + two_mib + ".\r\n"}}),
                         LoggedIn({{"RETR 2", "+OK\r\n" + crlf_body + ".\r\n"}})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  std::vector<int64_t> sizes;
  ASSERT_TRUE(client.ListSizes(2, sizes));
  std::string raw;
  EXPECT_FALSE(client.Retrieve(1, raw));
  EXPECT_EQ(client.LastError(), Pop3Error::kMailTooLarge);
  EXPECT_LT(raw.capacity(), 4096u);
  // The sizes listed stay with the client on a new connection.
  ASSERT_TRUE(ConnectTo(client, server));
  EXPECT_TRUE(client.Retrieve(2, raw)) << static_cast<int>(client.LastError());
  EXPECT_EQ(raw, crlf_body);
}

TEST(Pop3ClientTest, ProgressRoutineCanStopTheDownload) {
  ScriptedServer server({LoggedIn({{"RETR 1", "+OK\r\nSubject: x\r\n\r\nbody\r\n.\r\n"}})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  client.SetProgress([](int, int, int bytes) { return bytes == 0 ? 1 : 0; });
  std::string raw;
  EXPECT_FALSE(client.Retrieve(1, raw));
  EXPECT_EQ(client.LastError(), Pop3Error::kCancelled);
  EXPECT_FALSE(client.IsConnected());
}

}  // namespace
}  // namespace vostrel::pop3
