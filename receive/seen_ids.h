#pragma once

#include <string>
#include <unordered_set>

namespace vostrel::core {
class StoreSet;
}

namespace vostrel::receive {

// The identifiers of the seen store, read once for a run: whether a message
// was stored before is then answered from memory, with the answer a lookup
// in the store gives (exact, byte for byte). Identifiers join it only once
// their batch is on disk.
class SeenIds {
 public:
  void Load(core::StoreSet& stores);
  bool Contains(const std::string& id) const { return ids_.contains(id); }
  void Add(const std::string& id) { ids_.insert(id); }

 private:
  std::unordered_set<std::string> ids_;
};

}  // namespace vostrel::receive
