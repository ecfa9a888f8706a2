// vostrel-store: creates the five store files, prints a store, writes the account,
// receives mail into a program folder.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/store_dump.h"
#include "tools/store_files.h"
#include "tools/store_receive.h"

namespace {

// Exit status 2 marks a malformed command line, kept apart from 1 for an operation that failed.
int Usage() {
  std::cerr << "usage:\n"
               "  vostrel-store create DIR [--force]\n"
               "  vostrel-store dump FILE [--json]\n"
               "  vostrel-store account DIR --pop3 HOST[:PORT] --smtp HOST[:PORT] --user NAME --password PASS "
               "--address ADDR\n"
               "  vostrel-store receive DIR\n";
  return 2;
}

int Fail(const std::string& error) {
  std::cerr << "vostrel-store: " << error << "\n";
  return 1;
}

// Options are read as name and value pairs: an unknown name, or a name with no value after it,
// prints the usage text. A repeated name keeps its last value, and an option left out stays an
// empty string.
int Account(const std::string& folder, const std::vector<std::string>& options) {
  vostrel::tools::AccountValues account;
  const std::pair<const char*, std::string*> names[] = {{"--pop3", &account.pop3_server},
                                                        {"--smtp", &account.smtp_server},
                                                        {"--user", &account.user_name},
                                                        {"--password", &account.password},
                                                        {"--address", &account.address}};
  for (size_t i = 0; i < options.size(); i += 2) {
    std::string* target = nullptr;
    for (const auto& [name, value] : names)
      if (options[i] == name) target = value;
    if (!target || i + 1 >= options.size()) return Usage();
    *target = options[i + 1];
  }
  std::string error;
  return vostrel::tools::WriteAccount(folder, account, error) ? 0 : Fail(error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  const std::string target = argv[2];
  const std::vector<std::string> options(argv + 3, argv + argc);
  // True only when there is exactly one option and it is --force or --json; each command below
  // also requires it to be the flag that command accepts, so "dump --force" or "create --json"
  // falls through to the usage text.
  const bool flag = options.size() == 1 && (options[0] == "--force" || options[0] == "--json");
  // For create, the flag is passed on as the permission to replace existing files.
  if (command == "create" && (options.empty() || (flag && options[0] == "--force"))) {
    std::string error;
    return vostrel::tools::CreateStoreFiles(target, flag, error) ? 0 : Fail(error);
  }
  if (command == "dump" && (options.empty() || (flag && options[0] == "--json")))
    return vostrel::tools::DumpStore(target, flag, std::cout) ? 0 : Fail(vostrel::tools::WhyNotReadable(target));
  if (command == "account") return Account(target, options);
  if (command == "receive" && options.empty())
    return vostrel::tools::ReceiveIntoFolder(target, std::cout, std::cerr) ? 0 : 1;
  return Usage();
}
