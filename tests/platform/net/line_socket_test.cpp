#include "platform/net/line_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/scripted_server.h"

namespace vostrel::net {
namespace {

using test::ScriptedServer;
using After = ScriptedServer::After;
using Result = LineSocket::Result;

constexpr int kShortLimitMs = 300;
// More than the loopback buffers of both ends take before a write blocks.
const std::string& Flood() {
  static const std::string flood(32u << 20, 'x');
  return flood;
}

// A peer that stops reading must not hang the writer: the write times out
// once a span of the limit moved too little, however large the write.
TEST(LineSocketTest, WriteToAPeerThatStopsReadingTimesOut) {
  ScriptedServer server({{{"", "hello\r\n", After::kStopReading}}});
  LineSocket socket;
  ASSERT_EQ(socket.Open("127.0.0.1", server.port(), kShortLimitMs), Result::kOk);
  std::string line;
  ASSERT_EQ(socket.ReadLine(line, 100), Result::kOk);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(socket.WriteAll(Flood()), Result::kTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(LineSocketTest, TickerRunsWhileAWriteWaitsAndCanStopIt) {
  ScriptedServer server({{{"", "hello\r\n", After::kStopReading}}});
  LineSocket socket;
  ASSERT_EQ(socket.Open("127.0.0.1", server.port(), 30000), Result::kOk);
  std::string line;
  ASSERT_EQ(socket.ReadLine(line, 100), Result::kOk);
  int ticks = 0;
  socket.set_on_tick([&ticks] { return ++ticks < 5; });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(socket.WriteAll(Flood()), Result::kStopped);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(ticks, 5);
}

}  // namespace
}  // namespace vostrel::net
