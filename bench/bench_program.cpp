/*
 * Creates and removes benchmark program folders, and supplies timing and flag helpers. A
 * BenchProgram makes a temporary folder and writes the stores and one account into it. It can then
 * append mail records through its own StoreSet before Start, or seen identifiers through the
 * started program's stores after it. The destructor closes the main window, then drops the
 * program, then deletes the folder. SharedStartedProgram keeps one started program in a
 * function-local static, rebuilding it only when the requested mail count or text size changes.
 */
#include "bench/bench_program.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <stdlib.h>

#include <stdexcept>
#include <utility>

#include "app/program_start.h"
#include "core/record_store.h"
#include "core/store_schemas.h"
#include "tools/store_files.h"

namespace vostrel::bench {

// mkdtemp overwrites the trailing XXXXXX in the buffer and creates the folder, so the string's own
// writable data is passed and then returned as the path.
std::filesystem::path MakeTempFolder(const std::string& prefix) {
  std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp " + name);
  return name;
}

BenchProgram::BenchProgram(const std::string& pop3_server, const std::string& user, const std::string& password)
    : folder_(MakeTempFolder("vostrel-bench")) {
  std::string error;
  // The account values are in the record's field order, from the POP3 server to the reply address.
  // Any failure throws with the message the tools wrote into error.
  if (!tools::CreateStoreFiles(folder_.string(), false, error) ||
      !tools::WriteAccount(folder_.string(), {pop3_server, "127.0.0.1:2", user, password, "bench@example.cn"},
                           error))
    throw std::runtime_error(error);
}

// The window is closed before the program is released, as the header requires; the error_code form
// of remove_all keeps the destructor from throwing.
BenchProgram::~BenchProgram() {
  if (program_ && program_->main_window.window) program_->main_window.window->Close();
  program_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

namespace {

// Appends `count` records to the store under `alias` in one write unit.
template <typename MakeRecord>
void AppendRecords(core::StoreSet& stores, const char* alias, int64_t count, MakeRecord make) {
  // Any failing step throws, naming the step and the alias; records added before a failure are
  // never committed by this function.
  stores.SelectStore(alias);
  if (!stores.BeginWrites(alias)) throw std::runtime_error(std::string("begin ") + alias);
  for (int64_t i = 0; i < count; ++i) {
    if (!stores.AddRecord(make(i))) throw std::runtime_error(std::string("append ") + alias);
  }
  if (!stores.CommitWrites(alias)) throw std::runtime_error(std::string("commit ") + alias);
}

}  // namespace

void BenchProgram::AddMails(int64_t count, size_t text_bytes) {
  core::StoreSet stores;
  if (!stores.OpenStore(Path(core::MailStoreSchema().file_name), core::kMailAlias))
    throw std::runtime_error("mail store");
  // One body of text_bytes letters x is shared by every record.
  const std::string text(text_bytes, 'x');
  AppendRecords(stores, core::kMailAlias, count, [&](int64_t i) {
    const std::string n = std::to_string(i);
    return core::RecordValues{"id" + n, "sender" + n + "@example.cn", "主题 " + n,
                              DateTime{3'786'825'600 + i * 61}, text, int32_t(i % 3 == 0 ? 2 : 0),
                              "发件人" + n, std::nullopt, std::nullopt, std::nullopt,
                              int32_t(text_bytes), int32_t{core::kReceivedStatus}};
  });
}

void BenchProgram::AddSeenIds(int64_t count) {
  if (!program_) throw std::runtime_error("AddSeenIds before Start");
  AppendRecords(program_->stores, core::kSeenAlias, count, [](int64_t i) {
    return core::RecordValues{"unrelated-" + std::to_string(i) + "-0f3a9c1e"};
  });
}

void BenchProgram::Start() {
  // The program runs over the folder with the scripted desktop, and LoadMainWindow performs the
  // start-up.
  program_ = std::make_unique<core::Program>(folder_.string(), desktop_);
  app::LoadMainWindow(*program_);
}

namespace {

struct SharedProgram {
  // The (count, text_bytes) the current program was built with; an empty program forces a rebuild
  // whatever the key.
  std::pair<int64_t, size_t> key{-1, 0};
  std::unique_ptr<BenchProgram> program;
};

SharedProgram& Shared() {
  static SharedProgram shared;
  return shared;
}

}  // namespace

core::Program& SharedStartedProgram(int64_t count, size_t text_bytes) {
  SharedProgram& shared = Shared();
  if (!shared.program || shared.key != std::make_pair(count, text_bytes)) {
    // The old program, its windows and its folder go before the new one is built.
    shared.program.reset();
    shared.program = std::make_unique<BenchProgram>();
    shared.program->AddMails(count, text_bytes);
    shared.program->Start();
    // The key is recorded only after the mails are written and the program has started.
    shared.key = {count, text_bytes};
  }
  return shared.program->program();
}

void ReleaseSharedProgram() { Shared().program.reset(); }

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sorts a copy. An odd count takes the middle value, {3, 1, 2} gives 2; an even count averages the
// two middle ones, {4, 1, 3, 2} gives 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each argument must be name=value with the name matching exactly. For example, "--mails=500"
// calls that flag's set with "500", while "--mails" without '=' or any unknown name prints the
// usage and exits. A flag given twice is set twice, so the last value wins.
void ParseFlags(int argc, char** argv, const std::vector<Flag>& flags) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    const auto flag = std::find_if(flags.begin(), flags.end(),
                                   [&](const Flag& f) { return eq != std::string::npos && arg.substr(0, eq) == f.name; });
    if (flag != flags.end()) {
      flag->set(arg.substr(eq + 1));
      continue;
    }
    std::string usage = std::string("usage: ") + argv[0];
    // Lists every flag as " [name=value]", for example " [--mails=N]".
    for (const Flag& f : flags) usage += std::string(" [") + f.name + "=" + f.value + "]";
    std::fprintf(stderr, "%s\n", usage.c_str());
    std::exit(2);
  }
}

}  // namespace vostrel::bench
