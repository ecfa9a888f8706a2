#include "platform/net/server_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vostrel::net {
namespace {

TEST(ServerAddressTest, ParsesHostAndPort) {
  constexpr int kDefaultPort = 110;
  struct Case {
    std::string text;
    bool ok;
    std::string host;
    int port;
  };
  const std::vector<Case> cases = {
      {"pop.example.com", true, "pop.example.com", 110},
      {" pop.example.com:995 ", true, "pop.example.com", 995},
      {"127.0.0.1:2110", true, "127.0.0.1", 2110},
      {"[::1]:2110", true, "::1", 2110},
      {"::1", true, "::1", 110},
      {"host:", false, "", 0},
      {"host:0", false, "", 0},
      {"host:70000", false, "", 0},
      {"host:12x", false, "", 0},
      {":110", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    ServerAddress address;
    ASSERT_EQ(ParseServerText(c.text, kDefaultPort, address), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(address.host, c.host) << c.text;
    EXPECT_EQ(address.port, c.port) << c.text;
  }
}

}  // namespace
}  // namespace vostrel::net
