// The reply's opening text, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "compose/reply_greeting.h"

namespace vostrel::test {
namespace {

// Spelt out apart from the code: the rules counted, every break CR LF.
std::string Expected(const std::string& name, const std::string& body, const std::string& own_address,
                     const std::string& date) {
  const std::string blanks(38, ' ');
  return name + ",你好：\r\n\r\n\r\n\r\n" + std::string(13, '=') + "你在来信中说" + std::string(15, '=') + "\r\n" +
         body + "\r\n" + std::string(32, '=') + "\r\n\r\n\r\n" + blanks + own_address + "\r\n" + blanks + date;
}

TEST(ReplyGreeting, ByteForByte) {
  const DateTime afternoon = ToDateTime({2024, 3, 5, 14, 30, 15});
  const DateTime midnight = ToDateTime({2024, 12, 31, 0, 0, 0});
  const struct {
    const char* address;
    const char* name;  // what opens the greeting
    const char* body;
    DateTime today;
    const char* date;  // the day alone, whatever the time
  } cases[] = {
      {"zhang@example.cn", "zhang", "原文\r\n> 第二行\r\n", afternoon, "2024年3月5日"},
      {"zhang", "", "x", afternoon, "2024年3月5日"},
      {"@example.cn", "", "", midnight, "2024年12月31日"},
      {"张三@例子.cn", "张三", "正文", midnight, "2024年12月31日"},
      {"a@b@c", "a", "", afternoon, "2024年3月5日"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compose::ReplyGreeting(c.address, c.body, "xm@example.cn", c.today),
              Expected(c.name, c.body, "xm@example.cn", c.date))
        << c.address;
  }
}

}  // namespace
}  // namespace vostrel::test
