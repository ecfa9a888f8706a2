/*
 * Tests Pop3Client against ScriptedServer. Each scripted step expects one client line and sends a
 * reply, then optionally stalls, closes or sends at a set pace. The conversations checked show
 * every login sending CAPA, USER and PASS before the steps that LoggedIn wraps. The tests cover
 * the error code each failure gives, dot unstuffing, time limits that count slow trickles,
 * progress and ticker cancellation, and LIST sizes bounding a message. A second group checks how
 * RETR requests are sent ahead when the server announces PIPELINING, and that answers never reach
 * the wrong call.
 */
#include "platform/pop3/pop3_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>

#include "tests/support/scripted_server.h"

namespace vostrel::pop3 {
namespace {

using test::LoggedIn;
using test::ScriptedServer;
using After = ScriptedServer::After;

// The time limit passed to Connect, so stalls fail quickly; the timing checks below are written in
// multiples of it.
constexpr int kShortLimitMs = 300;
constexpr size_t kOverlong = 1100000;  // beyond the 1 MiB line bound

// Fails after the first attempt unless a test asks for more.
bool ConnectTo(Pop3Client& client, const ScriptedServer& server, int attempts = 1) {
  return client.Connect(server.address(), kStandardPort, "user", "secret", kShortLimitMs, attempts);
}

TEST(Pop3ClientTest, RefusedLoginIsReportedAndNotRetried) {
  ScriptedServer server({test::Pop3Greeted({{"USER user", "+OK\r\n"}, {"PASS secret", "-ERR denied\r\n"}}),
                         LoggedIn({})});
  Pop3Client client;
  // Three attempts are allowed, but the server sees only one connection: a refused login ends
  // Connect at once.
  EXPECT_FALSE(ConnectTo(client, server, 3));
  EXPECT_EQ(client.LastError(), Pop3Error::kLoginRefused);
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(server.connections_accepted(), 1);
}

TEST(Pop3ClientTest, StalledGreetingUsesEveryAttemptWithinItsLimit) {
  // An empty expected line scripts the greeting, which here never comes.
  const ScriptedServer::Script stall = {{"", "", After::kStall}};
  ScriptedServer server({stall, stall, LoggedIn({})});
  Pop3Client client;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ConnectTo(client, server, 2));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(client.LastError(), Pop3Error::kConnectTimeout);
  EXPECT_EQ(server.connections_accepted(), 2);
  // Each attempt waits about one limit, so two attempts finish well inside two limits plus a
  // second.
  EXPECT_LT(elapsed, std::chrono::milliseconds(2 * kShortLimitMs + 1000));
  // The third connection of the script logs in: a later attempt can succeed.
  EXPECT_TRUE(ConnectTo(client, server, 1));
}

TEST(Pop3ClientTest, CredentialsWithLineBreaksAreNotSent) {
  ScriptedServer server({LoggedIn({})});
  Pop3Client client;
  // The username would put a DELE command on a line of its own, so Connect fails before anything
  // is sent.
  EXPECT_FALSE(client.Connect(server.address(), 110, "user\r\nDELE 1", "secret", kShortLimitMs, 1));
  EXPECT_EQ(client.LastError(), Pop3Error::kBadCredentials);
}

TEST(Pop3ClientTest, StatReportsCountAndSizeBeyond32Bits) {
  // 5000000000 is beyond 32 bits, so both outputs are int64_t.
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
  // A malformed or refused answer gives kStatRefused, including 600 digits that no int64_t can
  // hold. A missing or cut answer gives kStatOther.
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
  // After a timed-out reply the client drops the connection rather than read a late answer as the
  // reply to a later command.
  EXPECT_FALSE(client.IsConnected());
  std::vector<int64_t> sizes;
  EXPECT_FALSE(client.ListSizes(1, sizes));
  client.Close();
  // ListSizes sent nothing more: the server's record ends at the STAT that stalled.
  EXPECT_EQ(server.received(), (std::vector<std::string>{"CAPA", "USER user", "PASS secret", "STAT"}));
}

TEST(Pop3ClientTest, ListSizesHasOneEntryPerMessage) {
  ScriptedServer server({LoggedIn({{"LIST", "+OK 3 messages\r\n1 120\r\n3 4000000000\r\n4 9\r\n.\r\n"}})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  std::vector<int64_t> sizes;
  ASSERT_TRUE(client.ListSizes(3, sizes));
  // One entry per message from 1 to the given count. Message 2, absent from the listing, gets 0,
  // and message 4, beyond the count of 3, is dropped.
  EXPECT_EQ(sizes, (std::vector<int64_t>{120, 0, 4000000000}));
}

TEST(Pop3ClientTest, ListFailuresGiveTheirServiceTexts) {
  struct Case {
    const char* name;
    ScriptedServer::Step step;
    Pop3Error error;
  };
  // Only a -ERR status maps to kNoSuchMail, and every other failure to kListOther. Sizes stays
  // empty even when a valid line came before the failure.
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
  // The first call fetches and keeps the whole listing, so the next two calls send nothing. Only
  // message 3, absent from it, costs a single UIDL 3.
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
  // On the second connection the full listing is refused, so each identifier is asked for alone;
  // the answer to UIDL 2 names message 7.
  ScriptedServer server({LoggedIn({{"UIDL", listing}}),
                         LoggedIn({{"UIDL", "-ERR one at a time\r\n"},
                                   {"UIDL 1", "+OK 1 alone with blanks\r\n"},
                                   {"UIDL 2", "+OK 7 another message's\r\n"}})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  // A tab is accepted as the separator, a trailing blank is kept, a bare line feed ends a line,
  // and the repeated identifier for message 6 is handed out unchanged.
  const std::vector<std::string> expected = {"same prefix one", "same prefix two", "tabbed",
                                             "trailing blank ", "bare-lf",         "same prefix one"};
  for (size_t i = 0; i < expected.size(); ++i) {
    std::string id;
    EXPECT_TRUE(client.UniqueId(static_cast<int64_t>(i + 1), id)) << i + 1;
    EXPECT_EQ(id, expected[i]) << i + 1;
  }
  // The kept listing does not survive a new connection: the client asks for the full UIDL again,
  // which this script refuses.
  ASSERT_TRUE(ConnectTo(client, server));
  std::string id;
  EXPECT_TRUE(client.UniqueId(1, id));
  EXPECT_EQ(id, "alone with blanks");
  EXPECT_FALSE(client.UniqueId(2, id));  // the answer names another message
  // A failed lookup leaves the identifier empty rather than keeping the earlier "alone with
  // blanks".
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
  // The refusal of the full listing does not fail the first call; only the refused single request
  // reports kIdFailed.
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
    // Each of these failures also drops the connection.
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
  // One leading dot is removed from each dotted line: "..leading dot" gives ".leading dot", "..."
  // gives "..", and ". " gives " ". Bare LF and CRLF are kept as received, and the lone "." only
  // ends the answer.
  const std::string expected = "Subject: dots\r\n\r\n.leading dot\r\n..\r\nbare LF line\n \r\n";
  ScriptedServer server({LoggedIn({{"RETR 1", wire}})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  std::vector<std::vector<int>> calls;
  client.SetProgress([&calls](int stage, int number, int bytes) {
    calls.push_back({stage, number, bytes});
    // Returning 1 lets the download go on; ProgressRoutineCanStopTheDownload shows that 0 cancels
    // it.
    return 1;
  });
  std::string raw;
  ASSERT_TRUE(client.Retrieve(1, raw));
  EXPECT_EQ(raw, expected);
  ASSERT_GE(calls.size(), 2u);
  // The first call, with 0 bytes, marks the start of message 1.
  EXPECT_EQ(calls.front(), (std::vector<int>{kStageMessage, 1, 0}));
  int64_t total = 0;
  for (const std::vector<int>& call : calls) {
    EXPECT_EQ(call[0], kStageMessage);
    EXPECT_EQ(call[1], 1);
    total += call[2];
  }
  // The counted bytes are the whole answer on the wire, status line and terminator included, not
  // the unstuffed message.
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
    // Starts non-empty to show that every failure clears it.
    std::string raw = "stale";
    EXPECT_FALSE(client.Retrieve(1, raw)) << c.name;
    EXPECT_EQ(raw, "") << c.name;
    EXPECT_EQ(client.LastError(), c.error) << c.name;
  }
}

// A peer that keeps sending a little never lets a wait reach its limit: the
// answer as a whole must keep pace, at least 1 KiB per limit's span.
TEST(Pop3ClientTest, TricklingAnswersTimeOutLikeSilentOnes) {
  // At 100 bytes a second, the 400-byte greeting would take four seconds, yet the client must give
  // up within three limits (900 ms).
  const ScriptedServer::Pace trickle{1, 10};  // 100 bytes a second
  // About 20000 bytes, which at this pace would take over three minutes.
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
  // The answer is about 10030 bytes; sending 200 bytes every 30 ms takes about 1.5 s, five limits,
  // yet it stays above 1 KiB per limit.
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
  // A 30-second limit leaves the ticker as the only way this wait can end early.
  ASSERT_TRUE(client.Connect(server.address(), kStandardPort, "user", "secret", 30000, 1));
  int ticks = 0;
  // Returns false on its fifth call; the final count of exactly 5 shows the wait stopped at that
  // call.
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
  // The body has 18 + 2000 * 6 = 12018 bytes and 2002 line ends, so counting LF as one byte lists
  // 10016. The CRLF answer is 2002 bytes over that listing and is still accepted.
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
  // The small capacity shows the download stopped early instead of growing raw toward 2 MiB.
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
  // Allows the opening call of 0 bytes and stops at the first chunk of data.
  client.SetProgress([](int, int, int bytes) { return bytes == 0 ? 1 : 0; });
  std::string raw;
  EXPECT_FALSE(client.Retrieve(1, raw));
  EXPECT_EQ(client.LastError(), Pop3Error::kCancelled);
  EXPECT_FALSE(client.IsConnected());
}


// Pipelining: the messages retrieved one after another, each call naming
// those that follow, as a receive run does.
std::string Mail(int64_t n) { return "Subject: m" + std::to_string(n) + "\r\n\r\nbody " + std::to_string(n) + "\r\n"; }
// A RETR reply with its terminator; Mail has no line starting with a dot, so nothing needs
// stuffing.
std::string Answer(int64_t n) { return "+OK\r\n" + Mail(n) + ".\r\n"; }
std::string Answers(int64_t first, int64_t last) {
  std::string out;
  for (int64_t n = first; n <= last; ++n) out += Answer(n);
  return out;
}
std::vector<std::string> Requests(int64_t first, int64_t last) {
  std::vector<std::string> lines;
  for (int64_t n = first; n <= last; ++n) lines.push_back("RETR " + std::to_string(n));
  return lines;
}
// Marks a step alone; these tests use such steps for commands that must reach the server by
// themselves, not batched with others.
ScriptedServer::Step Alone(std::string expect, std::string reply) {
  return {.expect = std::move(expect), .reply = std::move(reply), .alone = true};
}
// A capability listing that announces PIPELINING, expected when the first call names messages to
// follow.
const ScriptedServer::Step kCapaPipelining = Alone("CAPA", "+OK\r\nTOP\r\nUIDL\r\nPIPELINING\r\n.\r\n");

// Retrieves `numbers` in order, each naming the rest as next; the results,
// empty for a message that failed.
std::vector<std::string> RetrieveInTurn(Pop3Client& client, const std::vector<int64_t>& numbers,
                                        std::vector<Pop3Error>* errors = nullptr) {
  std::vector<std::string> results;
  for (size_t i = 0; i < numbers.size(); ++i) {
    std::string raw;
    // The return value is ignored: a failed message shows as an empty string, because Retrieve
    // clears raw on failure.
    client.Retrieve(numbers[i], raw, std::span(numbers).subspan(i + 1));
    results.push_back(raw);
    if (errors) errors->push_back(client.LastError());
  }
  return results;
}

std::vector<std::string> Mails(int64_t first, int64_t last) {
  std::vector<std::string> mails;
  for (int64_t n = first; n <= last; ++n) mails.push_back(Mail(n));
  return mails;
}

std::vector<int64_t> Numbers(int64_t first, int64_t last) {
  // Inclusive at both ends: Numbers(1, 4) is {1, 2, 3, 4}.
  std::vector<int64_t> numbers(static_cast<size_t>(last - first + 1));
  std::iota(numbers.begin(), numbers.end(), first);
  return numbers;
}

// Flattens the groups into one expected sequence of client lines.
std::vector<std::string> Wire(std::vector<std::vector<std::string>> groups) {
  std::vector<std::string> lines;
  for (const auto& group : groups) lines.insert(lines.end(), group.begin(), group.end());
  return lines;
}

// Eight requests go out together; each answer read lets one more go.
TEST(Pop3PipeliningTest, RequestsGoAheadUpToTheBound) {
  std::string listing = "+OK\r\n";
  for (int64_t n = 1; n <= 12; ++n) listing += std::to_string(n) + " " + std::to_string(Mail(n).size()) + "\r\n";
  // The first eight requests arrive together and get only answer 1. Each of RETR 9 to 11 is
  // answered by the next message, showing one new request per answer read. RETR 12 releases
  // answers 5 to 12.
  ScriptedServer server({LoggedIn({{"LIST", listing + ".\r\n"},
                                   kCapaPipelining,
                                   ScriptedServer::Together(Requests(1, 8), Answer(1)),
                                   ScriptedServer::Together({"RETR 9"}, Answer(2)),
                                   ScriptedServer::Together({"RETR 10"}, Answer(3)),
                                   ScriptedServer::Together({"RETR 11"}, Answer(4)),
                                   ScriptedServer::Together({"RETR 12"}, Answers(5, 12)),
                                   Alone("QUIT", "+OK\r\n")})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  std::vector<int64_t> sizes;
  ASSERT_TRUE(client.ListSizes(12, sizes));
  // Each message opens with its call of 0 bytes; every chunk after it is
  // reported for the message being read.
  std::vector<int> started;
  // Chunks are reported for the message being read, never for one whose request is merely queued
  // behind it.
  client.SetProgress([&](int stage, int number, int bytes) {
    if (bytes == 0) started.push_back(number);
    EXPECT_EQ(stage, kStageMessage);
    EXPECT_EQ(number, started.back());
    return 1;
  });
  EXPECT_EQ(RetrieveInTurn(client, Numbers(1, 12)), Mails(1, 12));
  EXPECT_TRUE(client.PipeliningOffered());
  EXPECT_EQ(started, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  client.Quit();
  // The second CAPA comes only after LIST, when the first call names messages to follow.
  EXPECT_EQ(server.Conversation(), Wire({{"CAPA", "USER user", "PASS secret", "LIST", "CAPA"},
                                         Requests(1, 8),
                                         Requests(9, 12),
                                         {"QUIT"}}));
}

// Messages queued behind the one being read list at most kMaxBytesAhead.
TEST(Pop3PipeliningTest, ListedSizesBoundWhatGoesAhead) {
  // While message 1 is read, only message 2, listing 3000000 bytes, is sent ahead; adding message
  // 3 would put 5000000 listed bytes in the queue. Once message 2 is being read, messages 3 and 4
  // together list 2000100, and both go.
  ScriptedServer server({LoggedIn({{"LIST", "+OK\r\n1 100\r\n2 3000000\r\n3 2000000\r\n4 100\r\n.\r\n"},
                                   kCapaPipelining,
                                   ScriptedServer::Together(Requests(1, 2), Answer(1)),
                                   ScriptedServer::Together(Requests(3, 4), Answers(2, 4)),
                                   Alone("QUIT", "+OK\r\n")})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  std::vector<int64_t> sizes;
  ASSERT_TRUE(client.ListSizes(4, sizes));
  EXPECT_EQ(RetrieveInTurn(client, Numbers(1, 4)), Mails(1, 4));
  client.Quit();
  EXPECT_EQ(server.Conversation(),
            Wire({{"CAPA", "USER user", "PASS secret", "LIST", "CAPA"}, Requests(1, 2), Requests(3, 4), {"QUIT"}}));
}

// Without PIPELINING among the capabilities, each request waits for the
// answer before it.
TEST(Pop3PipeliningTest, OneRequestAtATimeUnlessAnnounced) {
  // A refused CAPA, a listing without PIPELINING, and one with a longer word that merely contains
  // it all leave requests one at a time.
  for (const char* capa : {"-ERR unknown command\r\n", "+OK\r\nTOP\r\nUIDL\r\n.\r\n",
                           "+OK\r\nX-PIPELINING-LATER\r\nUSER\r\n.\r\n"}) {
    ScriptedServer server({LoggedIn({Alone("CAPA", capa), Alone("RETR 1", Answer(1)), Alone("RETR 2", Answer(2)),
                                     Alone("RETR 3", Answer(3)), Alone("QUIT", "+OK\r\n")})});
    Pop3Client client;
    ASSERT_TRUE(ConnectTo(client, server)) << capa;
    EXPECT_EQ(RetrieveInTurn(client, Numbers(1, 3)), Mails(1, 3)) << capa;
    EXPECT_FALSE(client.PipeliningOffered()) << capa;
    client.Quit();
    EXPECT_EQ(server.Conversation(), Wire({{"CAPA", "USER user", "PASS secret", "CAPA"}, Requests(1, 3), {"QUIT"}}))
        << capa;
  }
}

// A refused message fails alone; the answers after it are still read.
TEST(Pop3PipeliningTest, RefusalInTheMiddleFailsOnlyThatMessage) {
  ScriptedServer server({LoggedIn({kCapaPipelining,
                                   ScriptedServer::Together(Requests(1, 3),
                                                            Answer(1) + "-ERR no such message\r\n" + Answer(3)),
                                   Alone("QUIT", "+OK\r\n")})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  std::vector<Pop3Error> errors;
  // The empty string is message 2's result; message 3 is still read from the same connection.
  EXPECT_EQ(RetrieveInTurn(client, Numbers(1, 3), &errors), (std::vector<std::string>{Mail(1), "", Mail(3)}));
  EXPECT_EQ(errors, (std::vector<Pop3Error>{Pop3Error::kNone, Pop3Error::kRetrieveFailed, Pop3Error::kNone}));
  EXPECT_TRUE(client.IsConnected());
  client.Quit();
  EXPECT_EQ(server.Conversation(), Wire({{"CAPA", "USER user", "PASS secret", "CAPA"}, Requests(1, 3), {"QUIT"}}));
}

// A close or a stall in the middle costs the connection and every request
// in flight; the caller connects again and goes on from the next message,
// which is asked for anew (alone: with nothing to follow, no CAPA either).
TEST(Pop3PipeliningTest, BrokenAnswerDropsEveryRequestInFlight) {
  struct Case {
    const char* name;
    After after;
    Pop3Error error;
  };
  // A close reports kRetrieveClosed and a stall kRetrieveTimeout for message 2. Message 3 then
  // fails with kNotConnected without anything being sent.
  for (const Case& c : {Case{"close", After::kClose, Pop3Error::kRetrieveClosed},
                        Case{"stall", After::kStall, Pop3Error::kRetrieveTimeout}}) {
    ScriptedServer server(
        {LoggedIn({kCapaPipelining,
                   ScriptedServer::Together(Requests(1, 3), Answer(1) + "+OK\r\nSubject: m2\r\n", c.after)}),
         LoggedIn({Alone("RETR 3", Answer(3)), Alone("QUIT", "+OK\r\n")})});
    Pop3Client client;
    ASSERT_TRUE(ConnectTo(client, server)) << c.name;
    std::vector<Pop3Error> errors;
    EXPECT_EQ(RetrieveInTurn(client, Numbers(1, 3), &errors), (std::vector<std::string>{Mail(1), "", ""}))
        << c.name;
    EXPECT_EQ(errors, (std::vector<Pop3Error>{Pop3Error::kNone, c.error, Pop3Error::kNotConnected})) << c.name;
    ASSERT_TRUE(ConnectTo(client, server)) << c.name;
    // With no messages to follow, the new connection sends RETR 3 alone and no second CAPA.
    EXPECT_EQ(RetrieveInTurn(client, {3}), (std::vector<std::string>{Mail(3)})) << c.name;
    client.Quit();
    EXPECT_EQ(server.Conversation(), Wire({{"CAPA", "USER user", "PASS secret", "CAPA"},
                                           Requests(1, 3),
                                           {"CAPA", "USER user", "PASS secret", "RETR 3", "QUIT"}}))
        << c.name;
  }
}

// A caller that leaves the announced order, or sends another command with
// answers in flight, gets the answers before read and dropped: every
// message handed out is the one asked for.
TEST(Pop3PipeliningTest, LeavingTheOrderNeverMixesUpMessages) {
  const std::vector<int64_t> next = {2, 3};
  const std::vector<int64_t> later = {5, 6};
  ScriptedServer server({LoggedIn({kCapaPipelining, ScriptedServer::Together(Requests(1, 3), Answers(1, 3)),
                                   ScriptedServer::Together(Requests(4, 6), Answers(4, 6)),
                                   Alone("STAT", "+OK 7 700\r\n"), Alone("RETR 7", Answer(7)),
                                   Alone("QUIT", "+OK\r\n")})});
  Pop3Client client;
  ASSERT_TRUE(ConnectTo(client, server));
  std::string raw;
  ASSERT_TRUE(client.Retrieve(1, raw, next));
  EXPECT_EQ(raw, Mail(1));
  // Skipping message 2 makes the client read and drop its answer, so message 3 gets its own.
  ASSERT_TRUE(client.Retrieve(3, raw, {}));  // 2 skipped
  EXPECT_EQ(raw, Mail(3));
  ASSERT_TRUE(client.Retrieve(4, raw, later));
  EXPECT_EQ(raw, Mail(4));
  int64_t count = 0, bytes = 0;
  // The answers to RETR 5 and 6 are read and dropped before STAT is sent, so STAT gets its own
  // reply.
  ASSERT_TRUE(client.Stat(count, bytes));  // 5 and 6 dropped first
  EXPECT_EQ(count, 7);
  ASSERT_TRUE(client.Retrieve(7, raw));
  EXPECT_EQ(raw, Mail(7));
  client.Quit();
  EXPECT_EQ(server.Conversation(),
            Wire({{"CAPA", "USER user", "PASS secret", "CAPA"}, Requests(1, 3), Requests(4, 6), {"STAT", "RETR 7", "QUIT"}}));
}

}  // namespace
}  // namespace vostrel::pop3
