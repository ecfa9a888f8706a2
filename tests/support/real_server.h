#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace vostrel::test {

// CI sets CI; there the integration tests must run, so a missing server is
// a broken set-up, not a reason to skip.
inline bool RunningUnderCi() {
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  const std::string_view value = ci;
  return !value.empty() && value != "0" && value != "false";
}

}  // namespace vostrel::test

// Skips the test (or set-up) when the real server `what` is not installed;
// under CI the test fails instead.
#define VOSTREL_REQUIRE_INSTALLED(installed, what)                                          \
  do {                                                                                      \
    if (!(installed)) {                                                                     \
      if (::vostrel::test::RunningUnderCi()) FAIL() << what << " is not installed (CI)";  \
      GTEST_SKIP() << what << " is not installed";                                          \
    }                                                                                       \
  } while (false)
