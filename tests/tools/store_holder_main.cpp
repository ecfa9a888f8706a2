// The real program, started in the folder given, taking orders on its
// standard input: "peek" opens and closes every store file and engine side
// file through descriptors of its own (as a file dialog looking at the folder
// does); "write N" adds a seen record and a mail record keyed "idN" and
// answers "wrote N" once both returned true. The tests kill it with SIGKILL.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/program_start.h"
#include "core/program.h"
#include "core/store_schemas.h"
#include "platform/gui/event_loop.h"
#include "platform/gui/scripted_desktop.h"

namespace {

void PeekAtEveryFile(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const int descriptor = open(entry.path().c_str(), O_RDONLY);
    if (descriptor >= 0) close(descriptor);
  }
}

bool WriteRecords(vostrel::core::StoreSet& stores, const std::string& key) {
  stores.SelectStore(vostrel::core::kSeenAlias);
  if (!stores.AddRecord({key})) return false;
  stores.SelectStore(vostrel::core::kMailAlias);
  return stores.AddRecord({key, std::string("subject of ") + key});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  vostrel::gui::InitApplication();
  vostrel::gui::ScriptedDesktop desktop;
  vostrel::core::Program program(argv[1], desktop);
  vostrel::app::LoadMainWindow(program);
  std::cout << "ready" << std::endl;
  std::string order;
  while (std::cin >> order) {
    if (order == "peek") {
      PeekAtEveryFile(argv[1]);
      std::cout << "peeked" << std::endl;
    } else if (order == "write") {
      int n = 0;
      std::cin >> n;
      if (WriteRecords(program.stores, "id" + std::to_string(n))) std::cout << "wrote " << n << std::endl;
      else std::cout << "failed " << n << std::endl;
    }
  }
  return 0;
}
