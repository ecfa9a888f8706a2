// The seen identifiers held for a run answer exactly as a lookup in the seen store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/store_schemas.h"
#include "receive/seen_ids.h"
#include "tests/support/program_harness.h"

namespace vostrel::test {
namespace {

// The answer the seen store itself gives, through its index.
bool WasFetchedBefore(core::StoreSet& stores, const std::string& id) {
  stores.SelectStore(core::kSeenAlias);
  stores.GoToFirstRecord();
  return stores.FindText(core::kMailId, id);
}

TEST(SeenIds, AnswerAsTheStoreLookupDoes) {
  ProgramHarness harness;
  harness.Start();
  auto& stores = harness.program().stores;
  const std::vector<std::string> stored = {"UID1", "a b", "trailing ", "中文标识", std::string(3000, 'x'), "0"};
  stores.SelectStore(core::kSeenAlias);
  for (const auto& id : stored) ASSERT_TRUE(stores.AddRecord({id}));

  receive::SeenIds seen;
  seen.Load(stores);
  const std::vector<std::string> probes = {"UID1", "uid1", "UID1 ", "a b", "a  b", "trailing", "trailing ",
                                           "中文标识", std::string(3000, 'x'), std::string(2999, 'x'), "0", "00",
                                           "", "missing"};
  for (const auto& probe : probes)
    EXPECT_EQ(seen.Contains(probe), WasFetchedBefore(stores, probe)) << "[" << probe.substr(0, 20) << "]";
}

}  // namespace
}  // namespace vostrel::test
