// Receiving a generated mailbox from a private Dovecot, side by side: our
// receive run, mpop, fetchmail, getmail6 and the protocol floor (a Python
// client, one RETR at a time and pipelined). Each round runs every contestant
// once in turn from empty local state (first run) and again over the unchanged
// mailbox with its state kept (second run); the table gives median times and
// the medians of the per-round ratios. One more untraced-by-time pass under
// strace counts the flushes to disk. receive_vs_mpop.sh runs it.
#include <sys/wait.h>
#include <pwd.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_program.h"
#include "core/store_schemas.h"
#include "platform/gui/event_loop.h"
#include "platform/mime/parse_mail.h"
#include "receive/receive_window.h"
#include "tests/platform/pop3/dovecot_server.h"
#include "tests/receive/mail_fixtures.h"

namespace vostrel::bench {
namespace {

namespace fs = std::filesystem;

constexpr size_t kBodyBytes = 20'000;

// Filled from the command line by ParseOptions; a member whose flag is absent keeps the default
// written here.
struct Options {
  // Each count is measured as a separate mailbox, in the order given, by one MeasureSize call
  // each.
  std::vector<int> messages = {1000};
  int rounds = 3;
  // When set, Contestants builds "ours" from OursCommand as a peer program; when empty it builds
  // OursInProcess instead.
  std::string ours_command;  // vostrel-store with `receive`; empty runs ours in this process
  std::string mpop = "mpop", fetchmail = "fetchmail", getmail = "getmail";
  std::string python = "/usr/bin/python3", floor_script = "bench/pop3_floor.py";
  std::string strace = "strace";
  // Handed to the floor script as --window=N; at_least_one keeps it at 1 or more.
  int window = 32;
  std::vector<std::string> skip;  // contestant names left out
  std::vector<std::string> notes;  // lines for the heading, e.g. the peers' versions
};

// Thrown, so that the private Dovecot stops on the way out.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// Splits a comma list into positive counts, e.g. "1000,5000" gives {1000, 5000}. An item atoi
// reads as zero or less, such as "abc" or "-3", ends the run through Fail. An empty list yields no
// counts, and then Run measures nothing.
std::vector<int> ParseCounts(const std::string& list) {
  std::vector<int> counts;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    if (std::atoi(item.c_str()) <= 0) Fail("bad message count: " + item);
    counts.push_back(std::atoi(item.c_str()));
  }
  return counts;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  // Makes a setter that stores the flag's text unchanged in the captured member of `options`.
  const auto path = [](std::string& target) { return [&target](const std::string& v) { target = v; }; };
  // Makes a setter that stores the flag's number but never less than 1, so "0", "-3" or "abc"
  // become 1.
  const auto at_least_one = [](int& target) {
    return [&target](const std::string& v) { target = std::max(1, std::atoi(v.c_str())); };
  };
  // Each entry pairs a flag with a placeholder for its value and the setter that receives the
  // value's text.
  ParseFlags(argc, argv,
             {{"--messages", "N[,N...]", [&](const std::string& v) { options.messages = ParseCounts(v); }},
              {"--rounds", "N", at_least_one(options.rounds)},
              {"--window", "N", at_least_one(options.window)},
              {"--skip", "NAME", [&](const std::string& v) { options.skip.push_back(v); }},
              {"--note", "TEXT", [&](const std::string& v) { options.notes.push_back(v); }},
              {"--ours-command", "PATH/vostrel-store", path(options.ours_command)},
              {"--mpop", "PATH", path(options.mpop)},
              {"--fetchmail", "PATH", path(options.fetchmail)},
              {"--getmail", "PATH", path(options.getmail)},
              {"--python", "PATH", path(options.python)},
              {"--floor-script", "PATH", path(options.floor_script)},
              {"--strace", "PATH", path(options.strace)}});
  return options;
}

// ---------------------------------------------------------------------------
// Child processes, started through measure_child: timed to the moment they
// exit, with their I/O counters and peak resident set.

struct ProcessCost {
  // True when the counters were read: for a child, the run file had a wchar line; in process,
  // /proc/self/io could be read.
  bool known = false;
  double wchar = 0;        // bytes passed to write calls (files, pipes, sockets)
  double write_bytes = 0;  // bytes of page cache dirtied for the disk
  // wait4's ru_maxrss converted from kB, e.g. 51200 kB gives 50.0; left at 0 for the in-process
  // run, which the table then shows as "-".
  double max_rss_mb = 0;
};

struct ChildResult {
  double seconds = 0;
  // As measure_child wrote it: the command's exit status, or 128 plus the signal that ended it.
  int exit_code = -1;
  std::string out, err;
  ProcessCost cost;
};

// The whole file as bytes; a file that cannot be opened yields an empty string, so callers see
// missing output as empty.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Owner-only permissions by default, since the peers' settings files written with it hold the
// server password.
void WriteFile(const fs::path& path, const std::string& text, fs::perms perms = fs::perms::owner_read |
                                                                                 fs::perms::owner_write) {
  std::ofstream(path, std::ios::binary) << text;
  // The temporary stream on the line above is closed at the end of its statement, so the
  // permissions apply to the finished file.
  fs::permissions(path, perms);
}

// The number after "FIELD:" at the start of a line of a /proc file.
double ProcField(const std::string& text, const std::string& field) {
  // The leading newline lets the first line match and keeps a field from matching inside a longer
  // name, e.g. "\nwrite_bytes:" does not match "cancelled_write_bytes:". atof skips the space
  // after the colon, so "seconds: 1.5" gives 1.5; a missing field gives 0.
  const std::string lines = "\n" + text, key = "\n" + field + ":";
  const size_t at = lines.find(key);
  return at == std::string::npos ? 0 : std::atof(lines.c_str() + at + key.size());
}

// measure_child, next to this program.
std::string MeasureChildPath() {
  // An unreadable link yields an empty path, leaving the bare name "measure_child", which execv
  // resolves against the working directory.
  std::error_code error;
  return (fs::read_symlink("/proc/self/exe", error).parent_path() / "measure_child").string();
}

// Forks, and the child sets `env`, redirects its standard streams to files in `scratch` and
// executes measure_child with the result file, --as when `user` is given, and then `argv`. Only a
// failure of measure_child itself ends the benchmark; the command's own exit status comes back in
// exit_code for the caller to judge.
ChildResult RunChild(const std::vector<std::string>& argv, const fs::path& scratch,
                     const std::map<std::string, std::string>& env = {}, const passwd* user = nullptr) {
  // Fixed names, so every run in the same scratch folder overwrites the previous run's files.
  const fs::path out = scratch / "child.out", err = scratch / "child.err", measured = scratch / "child.run";
  // Resolved once for the whole process.
  static const std::string launcher = MeasureChildPath();
  const pid_t child = fork();
  if (child == 0) {
    // Set after the fork, so only this child and the command it starts see them; the benchmark's
    // own environment is unchanged.
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    const int in_fd = open("/dev/null", O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(126);
    dup2(in_fd, 0), dup2(out_fd, 1), dup2(err_fd, 2);
    // Built before `args` because `args` keeps a pointer into it, which must stay valid until
    // execv.
    const std::string as = user ? "--as=" + std::to_string(user->pw_uid) + ":" + std::to_string(user->pw_gid) : "";
    std::vector<char*> args = {const_cast<char*>(launcher.c_str()), const_cast<char*>(measured.c_str())};
    if (user) args.push_back(const_cast<char*>(as.c_str()));
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so the launcher needs its full path; measure_child then uses
    // execvp, so bare command names like "mpop" are found on PATH.
    execv(args[0], args.data());
    _exit(127);
  }
  if (child < 0) Fail("fork");
  int status = 0;
  // measure_child exits nonzero only for its own troubles (usage 2, fork, wait or result file 1,
  // launch 126 or 127 from here); `status` in the message is the raw waitpid value.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail("measure_child failed for " + argv.front() + " (status " + std::to_string(status) + ")");
  const std::string run = ReadFile(measured);
  ChildResult result;
  result.seconds = ProcField(run, "seconds");
  result.exit_code = static_cast<int>(ProcField(run, "exit"));
  // The io counters follow the three fixed lines, so "\nwchar:" is present only when /proc/PID/io
  // was read while the child was a zombie.
  result.cost = {run.find("\nwchar:") != std::string::npos, ProcField(run, "wchar"), ProcField(run, "write_bytes"),
                 ProcField(run, "maxrss_kb") / 1024.0};
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  return result;
}

// Calls of each flushing system call in a strace -c summary.
long FlushCalls(const std::string& summary) {
  long calls = 0;
  std::stringstream in(summary);
  for (std::string line; std::getline(in, line);) {
    std::stringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    if (w.size() >= 5 && (w.back() == "fsync" || w.back() == "fdatasync" || w.back() == "sync_file_range"))
      calls += std::atol(w[3].c_str());
  }
  return calls;
}

// Counts the entries of `dir`; a missing folder gives 0 and an iteration error stops the count
// where it happened.
long DirectoryCount(const fs::path& dir) {
  std::error_code error;
  long n = 0;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) ++n;
  return n;
}

// The count in an output line "fetched N ...", or -1.
long FetchedCount(const std::string& out) {
  const size_t at = out.find("fetched ");
  // 8 is the length of "fetched ".
  return at == std::string::npos ? -1 : std::atol(out.c_str() + at + 8);
}

// Non-overlapping matches, e.g. "aa" in "aaaa" counts 2.
long Occurrences(const std::string& text, const std::string& what) {
  long n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Contestants. Reset() gives fresh empty local state; Fetch() runs once and
// fails the benchmark unless the run stored what it should.

struct Fetched {
  double seconds = 0;
  ProcessCost cost;
};

// MeasureSize calls Reset, then Fetch twice per round (all messages new, then none new), and after
// the rounds FirstRunFlushes once.
class Contestant {
 public:
  explicit Contestant(std::string name) : name_(std::move(name)) {}
  virtual ~Contestant() = default;
  const std::string& name() const { return name_; }
  virtual void Reset() = 0;
  // expected_new is how many messages this run should store, expected_total how many should be
  // held afterwards.
  virtual Fetched Fetch(long expected_new, long expected_total) = 0;
  // Flush calls of a first run from empty state, or -1 where not measurable.
  virtual long FirstRunFlushes(const Options&, long /*expected*/) { return -1; }
  // Whether a failed round runs again instead of ending the benchmark.
  virtual bool retries() const { return false; }

 private:
  std::string name_;
};

// A peer run as a program on a state folder of its own.
struct PeerRecipe {
  std::function<void(const fs::path& state)> prepare;  // writes its settings
  std::function<std::vector<std::string>(const fs::path& state)> argv;
  std::function<long(const fs::path& state, const ChildResult&)> count;  // stored in this run or in total
  // True where stored mail accumulates across runs in the state folder, so the second run is
  // checked against all messages rather than zero.
  bool count_is_total = false;
  std::map<std::string, std::string> env;  // values may name STATE, replaced by the folder
  bool exit_one_when_none = false;         // fetchmail's "no mail"
  std::string run_as;                      // an unprivileged account when started as root
  bool retry = false;                      // a failed round runs again from empty state
};

// Runs a peer program per PeerRecipe, each Reset giving it a new state folder that is also the
// scratch folder for RunChild's output files.
class PeerContestant : public Contestant {
 public:
  PeerContestant(std::string name, PeerRecipe recipe) : Contestant(std::move(name)), recipe_(std::move(recipe)) {}
  // Removes the last state folder.
  ~PeerContestant() override { Clear(); }

  // Discards the previous folder, creates a new one and lets the recipe write its settings. When
  // running as root and the recipe names an existing account, everything in the folder is handed
  // to that account so the program, started under --as, can write there; otherwise it runs as the
  // current user.
  void Reset() override {
    Clear();
    state_ = MakeTempFolder("vostrel-peer");
    recipe_.prepare(state_);
    // Cleared first, so a Reset that finds no account does not keep the account of an earlier one.
    user_.reset();
    const passwd* account = getuid() == 0 && !recipe_.run_as.empty() ? getpwnam(recipe_.run_as.c_str()) : nullptr;
    if (!account) return;
    // Copied because getpwnam returns static storage that a later call may overwrite.
    user_ = *account;  // only the ids are used
    // The recursive iterator covers only the contents, hence the separate chown of the folder
    // itself below.
    for (const auto& entry : fs::recursive_directory_iterator(state_))
      if (chown(entry.path().c_str(), user_->pw_uid, user_->pw_gid) != 0) Fail("chown " + entry.path().string());
    if (chown(state_.c_str(), user_->pw_uid, user_->pw_gid) != 0) Fail("chown " + state_.string());
  }

  bool retries() const override { return recipe_.retry; }

  Fetched Fetch(long expected_new, long expected_total) override {
    const ChildResult r = RunChild(recipe_.argv(state_), state_, Env(), User());
    Check(r, expected_new, expected_total);
    return {r.seconds, r.cost};
  }

  // Starts from a fresh Reset so the traced run is a first run. strace wraps the recipe's command:
  // -f follows its children, -c writes a call summary instead of a trace to the file given by -o,
  // limited by -e to the three flushing calls.
  long FirstRunFlushes(const Options& options, long expected) override {
    Reset();
    const fs::path summary = state_ / "strace.txt";
    std::vector<std::string> argv = {options.strace, "-f", "-qq", "-c", "-o", summary.string(),
                                     "-e", "trace=fsync,fdatasync,sync_file_range"};
    for (const std::string& a : recipe_.argv(state_)) argv.push_back(a);
    // A first run from empty state stores and holds the same number of messages.
    Check(RunChild(argv, state_, Env(), User()), expected, expected);
    return FlushCalls(ReadFile(summary));
  }

 private:
  // Only a value that is exactly "STATE" is replaced, e.g. HOME=STATE becomes HOME set to the
  // state folder; values are copied, so the recipe keeps its placeholder for later Resets.
  std::map<std::string, std::string> Env() const {
    std::map<std::string, std::string> env;
    for (auto [name, value] : recipe_.env) {
      if (value == "STATE") value = state_.string();
      env[name] = value;
    }
    return env;
  }

  // Accepts exit 0, or exit 1 from a recipe that reports an empty fetch that way when nothing new
  // was expected. The count is compared with the total or with the new messages as the recipe
  // says; a mismatch fails with the first 2000 characters of the program's output.
  void Check(const ChildResult& r, long expected_new, long expected_total) const {
    const bool ok_exit = r.exit_code == 0 || (recipe_.exit_one_when_none && expected_new == 0 && r.exit_code == 1);
    const long count = recipe_.count(state_, r);
    const long expected = recipe_.count_is_total ? expected_total : expected_new;
    if (!ok_exit || count != expected)
      Fail(name() + " exited with " + std::to_string(r.exit_code) + ", stored " + std::to_string(count) +
           " instead of " + std::to_string(expected) + "\n" + (r.out + r.err).substr(0, 2000));
  }

  // Null when no account was found, so RunChild passes no --as.
  const passwd* User() const { return user_ ? &*user_ : nullptr; }

  // Errors are ignored, and the path is emptied so the destructor after a Reset does not remove
  // anything twice.
  void Clear() {
    std::error_code ignored;
    if (!state_.empty()) fs::remove_all(state_, ignored);
    state_.clear();
  }

  PeerRecipe recipe_;
  fs::path state_;
  std::optional<passwd> user_;
};

// Filled from the running Dovecot; port 0 only until then.
struct Server {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string user, password;
};

// Its prepare step runs the tool twice, to create a program folder inside the state folder and to
// add an account for the test server with a placeholder SMTP address. The count is the "fetched N"
// line of the tool's output, compared with the new messages: all of them first, then 0.
PeerRecipe OursCommand(const Options& options, const Server& s) {
  const std::string tool = options.ours_command;
  PeerRecipe recipe;
  recipe.prepare = [tool, s](const fs::path& state) {
    const fs::path dir = state / "program";
    fs::create_directory(dir);
    // The setup runs use the state folder as scratch too; their results are read before the next
    // run overwrites the files.
    const ChildResult created = RunChild({tool, "create", dir.string()}, state);
    const ChildResult account =
        RunChild({tool, "account", dir.string(), "--pop3", s.host + ":" + std::to_string(s.port), "--smtp",
                  "127.0.0.1:1", "--user", s.user, "--password", s.password, "--address", "bench@example.cn"},
                 state);
    // RunChild does not judge exit codes, so setup failures are caught here.
    if (created.exit_code != 0 || account.exit_code != 0)
      Fail("vostrel-store could not set up " + dir.string() + ": " + created.err + account.err);
  };
  recipe.argv = [tool](const fs::path& state) {
    return std::vector<std::string>{tool, "receive", (state / "program").string()};
  };
  recipe.count = [](const fs::path&, const ChildResult& r) { return FetchedCount(r.out); };
  return recipe;
}

// A Maildir in the state folder, counted by its new messages.
void MaildirDestination(PeerRecipe& recipe) {
  recipe.count = [](const fs::path& state, const ChildResult&) { return DirectoryCount(state / "Maildir" / "new"); };
  recipe.count_is_total = true;
}

void MakeMaildir(const fs::path& state) {
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(state / "Maildir" / sub);
}

// mpop with only command-line settings: plain POP3, USER/PASS, keep on
// server, its UIDL list and a Maildir in the state folder.
PeerRecipe Mpop(const Options& options, const Server& s) {
  const std::string mpop = options.mpop;
  PeerRecipe recipe;
  recipe.prepare = MakeMaildir;
  // Captured by value, so the recipe stays usable after `options` and `s` go away.
  recipe.argv = [mpop, s](const fs::path& state) {
    return std::vector<std::string>{mpop, "--host=" + s.host, "--port=" + std::to_string(s.port), "--tls=off",
                                    "--auth=user", "--user=" + s.user, "--passwordeval=echo " + s.password,
                                    "--keep=on", "--only-new=on", "--timeout=30",
                                    "--uidls-file=" + (state / "uidls").string(),
                                    "--delivery=maildir," + (state / "Maildir").string(), "--quiet"};
  };
  MaildirDestination(recipe);
  return recipe;
}

// fetchmail keeping mail on the server, remembering identifiers in its
// .fetchids, writing each message to a batch-SMTP file (its own file
// delivery, no delivery program per message).
PeerRecipe Fetchmail(const Options& options, const Server& s) {
  const std::string fetchmail = options.fetchmail;
  PeerRecipe recipe;
  recipe.prepare = [s](const fs::path& state) {
    // The batch-SMTP file and the idfile both live in the state folder, so a Reset starts
    // fetchmail with no remembered identifiers and no stored mail.
    WriteFile(state / "fetchmailrc",
              "set no bouncemail\nset no syslog\nset idfile \"" + (state / ".fetchids").string() + "\"\npoll " +
                  s.host + " proto POP3 port " + std::to_string(s.port) + " uidl no envelope\n  user \"" + s.user +
                  "\" there with password \"" + s.password + "\" is \"bench\" here\n"
                  "  options keep no rewrite sslproto '' bsmtp \"" + (state / "mail.bsmtp").string() + "\"\n");
  };
  recipe.argv = [fetchmail](const fs::path& state) {
    // --nodetach keeps fetchmail in the foreground, so measure_child times the whole run.
    return std::vector<std::string>{fetchmail, "-f", (state / "fetchmailrc").string(), "--nodetach", "--pidfile",
                                    (state / "pid").string()};
  };
  // One DATA line per message written to the batch file; a missing file reads as empty and counts
  // 0. The file keeps growing across runs, hence a total.
  recipe.count = [](const fs::path& state, const ChildResult&) {
    return Occurrences(ReadFile(state / "mail.bsmtp"), "\nDATA\r\n");
  };
  recipe.count_is_total = true;
  // Both point at the state folder so fetchmail finds nothing of the user's own setup.
  recipe.env = {{"FETCHMAILHOME", "STATE"}, {"HOME", "STATE"}};
  recipe.exit_one_when_none = true;
  return recipe;
}

// getmail6: SimplePOP3Retriever keeping mail on the server (its oldmail file
// in the state folder), Maildir destination.
PeerRecipe Getmail(const Options& options, const Server& s) {
  const std::string getmail = options.getmail;
  PeerRecipe recipe;
  recipe.prepare = [s](const fs::path& state) {
    MakeMaildir(state);
    WriteFile(state / "getmailrc",
              "[retriever]\ntype = SimplePOP3Retriever\nserver = " + s.host + "\nport = " + std::to_string(s.port) +
                  "\nusername = " + s.user + "\npassword = " + s.password +
                  "\ntimeout = 10\n\n[destination]\ntype = Maildir\npath = " + (state / "Maildir").string() +
                  "/\n\n[options]\ndelete = false\nread_all = false\nverbose = 0\nmessage_log_syslog = false\n");
  };
  // Its deliveries refuse to run as root. Now and then its wait for a
  // delivery child misses the child's exit and gives up after the timeout
  // (10 s above): such a round runs again.
  recipe.run_as = "nobody";
  // Makes WithRetries allow up to three attempts of a round.
  recipe.retry = true;
  recipe.argv = [getmail](const fs::path& state) {
    return std::vector<std::string>{getmail, "--rcfile=" + (state / "getmailrc").string(),
                                    "--getmaildir=" + state.string()};
  };
  MaildirDestination(recipe);
  return recipe;
}

// The Python floor client in `mode`, with its seen list in the state folder so a Reset forgets
// what was fetched. Its "fetched N" line is compared with the new messages.
PeerRecipe Floor(const Options& options, const Server& s, const std::string& mode) {
  const std::string python = options.python, script = options.floor_script;
  const std::string window = "--window=" + std::to_string(options.window);
  PeerRecipe recipe;
  recipe.prepare = [](const fs::path&) {};
  // Copies python, script, mode, the server and the window flag, so the recipe outlives its
  // arguments.
  recipe.argv = [=](const fs::path& state) {
    return std::vector<std::string>{python, script, mode, s.host, std::to_string(s.port), s.user, s.password,
                                    (state / "seen").string(), window};
  };
  recipe.count = [](const fs::path&, const ChildResult& r) { return FetchedCount(r.out); };
  return recipe;
}

// Ours in this process, without --ours-command (the tool not built): the
// program's start-up is outside the timed part; the I/O counters are this
// process's own around the run, and strace attaches to it for the flushes.
class OursInProcess : public Contestant {
 public:
  explicit OursInProcess(const Server& s) : Contestant("ours (in-process)"), server_(s) {}

  void Reset() override {
    // The old program is torn down before the new one is built, so two never exist at once.
    program_.reset();
    program_ = std::make_unique<BenchProgram>(server_.host + ":" + std::to_string(server_.port), server_.user,
                                              server_.password);
    program_->Start();
  }

  // Times only ReceiveNewMail on the program Reset built; I/O is the growth of this process's
  // /proc counters across that call. The result is checked by the status bar's first field text
  // and the record count of the mail store, which must equal all messages after either run.
  Fetched Fetch(long /*expected_new*/, long expected_total) override {
    const std::string before = ReadFile("/proc/self/io");
    const double seconds = SecondsOf([&] { receive::ReceiveNewMail(program_->program()); });
    const std::string after = ReadFile("/proc/self/io");
    core::Program& p = program_->program();
    if (p.main_window.status_bar->Text(0) != "接受完成") Fail("receive ended with: " + p.main_window.status_bar->Text(0));
    p.stores.SelectStore(core::kMailAlias);
    if (p.stores.RecordCount() != expected_total)
      Fail("mail store holds " + std::to_string(p.stores.RecordCount()));
    const auto grown = [&](const char* field) { return ProcField(after, field) - ProcField(before, field); };
    // Peak is left at 0: this process's peak would include the benchmark itself.
    return {seconds, {!before.empty(), grown("wchar"), grown("write_bytes"), 0}};
  }

  // Forks a child that becomes strace attached to this process (getppid in the child), waits for
  // the attachment, runs one first fetch, then stops strace and reads its summary.
  long FirstRunFlushes(const Options& options, long expected) override {
    Reset();
    const fs::path summary = MakeTempFolder("vostrel-strace") / "strace.txt";
    const pid_t tracer = fork();
    if (tracer == 0) {
      execlp(options.strace.c_str(), options.strace.c_str(), "-f", "-qq", "-c", "-o", summary.c_str(), "-e",
             "trace=fsync,fdatasync,sync_file_range", "-p", std::to_string(getppid()).c_str(), nullptr);
      _exit(127);
    }
    // Traced once every thread is: the main thread's TracerPid is set last or close to it.
    for (int i = 0; i < 500 && ProcField(ReadFile("/proc/self/status"), "TracerPid") == 0; ++i) usleep(10'000);
    Fetch(expected, expected);
    // SIGINT makes strace detach and write its -c summary before exiting; waitpid ensures the file
    // is complete before it is read.
    kill(tracer, SIGINT);
    waitpid(tracer, nullptr, 0);
    const long calls = FlushCalls(ReadFile(summary));
    fs::remove_all(summary.parent_path());
    return calls;
  }

 private:
  Server server_;
  std::unique_ptr<BenchProgram> program_;
};

// Exact name match, e.g. --skip "floor serial".
bool Skipped(const Options& options, const std::string& name) {
  return std::find(options.skip.begin(), options.skip.end(), name) != options.skip.end();
}

// The order here is the starting order of the round rotation. "ours" from a command and the
// in-process "ours" are both left out by --skip ours.
std::vector<std::unique_ptr<Contestant>> Contestants(const Options& options, const Server& s) {
  std::vector<std::unique_ptr<Contestant>> all;
  const auto add = [&](const std::string& name, PeerRecipe recipe) {
    if (!Skipped(options, name)) all.push_back(std::make_unique<PeerContestant>(name, std::move(recipe)));
  };
  if (!options.ours_command.empty()) add("ours", OursCommand(options, s));
  else if (!Skipped(options, "ours")) all.push_back(std::make_unique<OursInProcess>(s));
  add("mpop", Mpop(options, s));  // the reference of every ratio: never skipped
  add("fetchmail", Fetchmail(options, s));
  add("getmail6", Getmail(options, s));
  add("floor serial", Floor(options, s, "serial"));
  add("floor pipelined", Floor(options, s, "pipelined"));
  return all;
}

// ---------------------------------------------------------------------------

struct Figures {
  std::vector<double> first, second, first_vs_mpop, second_vs_mpop, first_vs_floor;
  std::vector<ProcessCost> first_cost;
  long flushes = -1;
};

// Message i with the fixture's flag set for every third index (0, 3, 6, ...), each with the same
// body size.
std::vector<std::string> GeneratedMailbox(int count) {
  std::vector<std::string> mails;
  for (int i = 0; i < count; ++i) mails.push_back(test::GeneratedMail(i, i % 3 == 0, kBodyBytes));
  return mails;
}

// Megabytes of mail parsed per second, e.g. 20 MB in 0.5 s gives 40.0; each parse must keep the
// full raw source or the benchmark fails.
double MimeMegabytesPerSecond(const std::vector<std::string>& mails) {
  double bytes = 0;
  for (const auto& m : mails) bytes += static_cast<double>(m.size());
  const double seconds = SecondsOf([&] {
    for (const auto& m : mails) {
      const mime::MailInfo info = mime::ParseMail(m);
      if (info.raw_source.size() != m.size()) Fail("parse lost bytes");
    }
  });
  return bytes / 1e6 / seconds;
}

// "-" for a value not measured; otherwise the number in `format`.
std::string Cell(double value, const char* format, bool known = true) {
  if (!known) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// `field` picks which member of each cost enters the median, e.g. &ProcessCost::wchar.
double MedianOf(const std::vector<ProcessCost>& costs, double ProcessCost::*field) {
  std::vector<double> values;
  for (const ProcessCost& c : costs) values.push_back(c.*field);
  return Median(values);
}

// One row per contestant in the given order. Byte columns divide by the mail size, e.g. 30 MB
// written for 20 MB of mail gives 1.50. `figures` is not const because operator[] inserts an empty
// entry for a contestant without one.
void PrintTable(const std::vector<std::unique_ptr<Contestant>>& contestants,
                std::map<std::string, Figures>& figures, int messages, double mail_bytes) {
  std::printf("\n%-18s %9s %7s %8s | %9s %7s | %9s %8s %8s %8s\n", "", "first s", "x mpop", "x floor", "second s",
              "x mpop", "fsync/msg", "wchar/B", "disk/B", "peak MB");
  for (const auto& c : contestants) {
    Figures& f = figures[c->name()];
    // Whether the counters were known is taken from the first round only.
    const bool known = !f.first_cost.empty() && f.first_cost.front().known;
    std::printf("%-18s %9.3f %7.2f %8.2f | %9.3f %7.2f | %9s %8s %8s %8s\n", c->name().c_str(), Median(f.first),
                Median(f.first_vs_mpop), Median(f.first_vs_floor), Median(f.second), Median(f.second_vs_mpop),
                Cell(static_cast<double>(f.flushes) / messages, "%.3f", f.flushes >= 0).c_str(),
                Cell(known ? MedianOf(f.first_cost, &ProcessCost::wchar) / mail_bytes : 0, "%.2f", known).c_str(),
                Cell(known ? MedianOf(f.first_cost, &ProcessCost::write_bytes) / mail_bytes : 0, "%.2f", known).c_str(),
                Cell(known ? MedianOf(f.first_cost, &ProcessCost::max_rss_mb) : 0, "%.1f",
                     known && f.first_cost.front().max_rss_mb > 0).c_str());
  }
  std::printf(
      "\ntimes: medians over rounds; x mpop, x floor: medians of the per-round ratios to mpop and to the pipelined\n"
      "floor. fsync/msg: fsync+fdatasync+sync_file_range calls of one first run under strace -f -c, per message.\n"
      "wchar/B, disk/B: /proc/PID/io wchar (bytes through write calls) and write_bytes (page cache dirtied for\n"
      "the disk) of the first run, read at exit before reaping, per byte of mail. peak MB: wait4 ru_maxrss of\n"
      "the first run. Process start-up is inside every timed process run.\n");
  std::fflush(stdout);
}

// Runs `work`, again from the start up to twice when it fails for a
// contestant that allows it.
void WithRetries(Contestant& c, const std::function<void()>& work) {
  for (int attempt = 1;; ++attempt) {
    try {
      work();
      return;
    } catch (const std::runtime_error& error) {
      if (!c.retries() || attempt == 3) throw;
      std::printf(" [%s failed, again: %.80s]", c.name().c_str(), error.what());
    }
  }
}

// Builds the mailbox, prints its size and the parser's speed, loads it into a private Dovecot,
// then runs the rounds, the flush pass and the table. The Dovecot object stops with this scope,
// also when Fail throws.
void MeasureSize(const Options& options, int messages) {
  const std::vector<std::string> mails = GeneratedMailbox(messages);
  std::vector<size_t> sizes;
  double mail_bytes = 0;
  for (const auto& m : mails) sizes.push_back(m.size()), mail_bytes += static_cast<double>(m.size());
  // Puts the middle element in place without a full sort, e.g. with 1000 sizes the one at index
  // 500.
  std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
  std::printf("\n=== %d messages, %.1f MB of mail, median %zu bytes, every third with two attachments; %d rounds\n",
              messages, mail_bytes / 1e6, sizes[sizes.size() / 2], options.rounds);
  std::printf("mime::ParseMail: %.1f MB/s\n", MimeMegabytesPerSecond(mails));

  test::DovecotServer dovecot;
  if (!dovecot.Start()) Fail("dovecot did not start");
  for (const auto& m : mails)
    if (!dovecot.AddMessage(m)) Fail("could not add a message");
  const Server server{"127.0.0.1", dovecot.port(), dovecot.user(), dovecot.password()};
  auto contestants = Contestants(options, server);

  // Warms Dovecot's indexes and the page cache; not counted.
  for (const auto& c : contestants)
    if (c->name() == "mpop") c->Reset(), c->Fetch(messages, messages);

  std::map<std::string, Figures> figures;
  const size_t k = contestants.size();
  for (int round = 0; round < options.rounds; ++round) {
    std::map<std::string, std::pair<double, double>> times;
    std::printf("round %d:", round + 1);
    // With six contestants, round 1 starts at the second, round 2 at the third.
    for (size_t i = 0; i < k; ++i) {  // each round starts one further along, so no one always goes first
      Contestant& c = *contestants[(i + round) % k];
      Fetched first, second;
      // The first fetch expects every message new, the second over the kept state expects none
      // new.
      WithRetries(c, [&] {
        c.Reset();
        first = c.Fetch(messages, messages);
        second = c.Fetch(0, messages);
      });
      times[c.name()] = {first.seconds, second.seconds};
      figures[c.name()].first_cost.push_back(first.cost);
      std::printf(" %s %.3f/%.3f;", c.name().c_str(), first.seconds, second.seconds);
      std::fflush(stdout);
    }
    std::printf("\n");
    const auto [mpop_first, mpop_second] = times["mpop"];
    // Without a pipelined floor the x-floor ratio is recorded as 0.
    const double floor_first = times.count("floor pipelined") ? times["floor pipelined"].first : 0;
    for (const auto& [name, t] : times) {
      Figures& f = figures[name];
      f.first.push_back(t.first);
      f.second.push_back(t.second);
      f.first_vs_mpop.push_back(t.first / mpop_first);
      f.second_vs_mpop.push_back(t.second / mpop_second);
      f.first_vs_floor.push_back(floor_first > 0 ? t.first / floor_first : 0);
    }
  }
  // --strace with an empty path leaves out the flush pass, and the table then shows "-".
  if (!options.strace.empty())
    for (const auto& c : contestants) {
      try {
        WithRetries(*c, [&] { figures[c->name()].flushes = c->FirstRunFlushes(options, messages); });
      } catch (const std::runtime_error&) {
        // getmail6 under strace -f loses its delivery child nearly every time: no figure then.
        if (!c->retries()) throw;
        std::printf(" [%s: no flush count, it failed three times under strace]\n", c->name().c_str());
      }
    }
  PrintTable(contestants, figures, messages, mail_bytes);
}

// The first "model name" line of /proc/cpuinfo, and MemTotal in kB divided by 1048576 for GB, e.g.
// 16384000 kB gives 15.6.
std::string MachineLine() {
  const std::string cpuinfo = ReadFile("/proc/cpuinfo"), meminfo = ReadFile("/proc/meminfo");
  std::string model = "unknown CPU";
  if (const size_t at = cpuinfo.find("model name"); at != std::string::npos) {
    const size_t colon = cpuinfo.find(':', at), end = cpuinfo.find('\n', at);
    // +2 skips the colon and the space after it.
    model = cpuinfo.substr(colon + 2, end - colon - 2);
  }
  char line[256];
  std::snprintf(line, sizeof line, "machine: %ld cores, %s, %.1f GB RAM", sysconf(_SC_NPROCESSORS_ONLN),
                model.c_str(), ProcField(meminfo, "MemTotal") / 1048576.0);
  return line;
}

void PrintHeading(const Options& options, int argc, char** argv) {
  std::printf("%s\ncommand:", MachineLine().c_str());
  for (int i = 0; i < argc; ++i) std::printf(" %s", argv[i]);
  std::printf("\nours: %s\n", options.ours_command.empty()
                                  ? "the receive run inside this driver (start-up not timed; wchar/disk from this process's counters "
                                    "around the run; no peak)"
                                  : (options.ours_command + " receive DIR").c_str());
  for (const std::string& note : options.notes) std::printf("%s\n", note.c_str());
  std::fflush(stdout);
}

// One MeasureSize per message count, in the order given.
int Run(const Options& options) {
  if (!test::DovecotServer::IsInstalled()) Fail("dovecot is not installed");
  for (int messages : options.messages) MeasureSize(options, messages);
  return 0;
}

}  // namespace
}  // namespace vostrel::bench

int main(int argc, char** argv) {
  const vostrel::bench::Options options = vostrel::bench::ParseOptions(argc, argv);
  vostrel::bench::PrintHeading(options, argc, argv);
  // The third argument 0 keeps a value already set; otherwise Qt's offscreen platform lets the
  // in-process program run without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  vostrel::gui::InitApplication();
  try {
    return vostrel::bench::Run(options);
  } catch (const std::exception& error) {
    // Flushed first so printed results come out before the error message.
    std::fflush(stdout);
    std::fprintf(stderr, "receive_bench: %s\n", error.what());
    return 1;
  }
}
