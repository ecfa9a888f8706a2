/*
 * Exercises LineSocket's TLS upgrade against a real openssl s_server child process, and against
 * ScriptedServer for a silent peer and for one that sends extra bytes. The fixture creates the
 * certificate set once per suite, and each test object points SSL_CERT_FILE at the test authority
 * through TrustAuthority while it lives. Tests check the connect result, the outcome's failure
 * kind, certificate problem and fingerprint, whether the socket stays open, and that trusting a
 * fingerprint lets a failing certificate through.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/net/line_socket.h"
#include "tests/platform/net/test_certificates.h"
#include "tests/support/local_port.h"
#include "tests/support/scripted_server.h"

namespace vostrel::net {
namespace {

using test::ScriptedServer;
using test::TestCertificates;
using Result = LineSocket::Result;
using Failure = TlsOutcome::Failure;

constexpr int kLimitMs = 5000;
// The timeout test expects StartTls to return within this limit plus one second of slack.
constexpr int kShortLimitMs = 300;

// The openssl command's own TLS server, answering "GET /" with an HTTP
// status line: a real peer for the handshake and the checks.
class OpensslServer {
 public:
  explicit OpensslServer(const TestCertificates::Pair& pair) {
    // Up to three tries, each on a newly chosen free port, since another process may take the port
    // before openssl binds it; the loop ends once pid_ holds a running child.
    for (int attempt = 0; attempt < 3 && pid_ < 0; ++attempt) {
      port_ = test::FreeLoopbackPort();
      const std::string accept = "127.0.0.1:" + std::to_string(port_);
      pid_ = ::fork();
      if (pid_ == 0) {
        ::execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(), "-cert",
                 pair.certificate.c_str(), "-key", pair.key.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      // Stop resets pid_ to -1, which lets the next attempt run.
      if (!WaitUntilListening()) Stop();
    }
  }
  ~OpensslServer() { Stop(); }
  int port() const { return port_; }

 private:
  bool WaitUntilListening() {
    // Polls up to 200 times, 25 ms apart, about 5 s in all; a child already reaped by WNOHANG gets
    // pid_ = -1 so Stop never signals it.
    for (int i = 0; i < 200; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      if (test::LoopbackAccepts(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  void Stop() {
    // The guard lets the destructor call Stop again after a retry has stopped the child; waitpid
    // reaps it.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  int port_ = 0;
  pid_t pid_ = -1;
};

class TlsTest : public ::testing::Test {
 protected:
  // One certificate set serves every test in the suite and is deleted after the last one.
  static void SetUpTestSuite() { certificates_ = new TestCertificates(); }
  static void TearDownTestSuite() { delete certificates_; }
  void SetUp() override { ASSERT_TRUE(certificates_->ok()) << "the openssl command could not make the certificates"; }

  static const TestCertificates& certificates() { return *certificates_; }

  static Result Connect(LineSocket& socket, int port, TlsOptions options) {
    // Returns the first result other than kOk, so a failed Open never reaches StartTls.
    if (const Result r = socket.Open("127.0.0.1", port, kLimitMs); r != Result::kOk) return r;
    return socket.StartTls(options);
  }

  // s_server with -www answers this request with a status line; the two failure strings can never
  // match a status line.
  static std::string Exchange(LineSocket& socket) {
    std::string line;
    if (socket.WriteAll("GET / HTTP/1.0\r\n\r\n") != Result::kOk) return "write failed";
    if (socket.ReadLine(line, 1000) != Result::kOk) return "read failed";
    return line;
  }

  static inline TestCertificates* certificates_ = nullptr;
  // Runs in each fixture constructor, after SetUpTestSuite has set certificates_.
  test::TrustAuthority trust_{certificates_->authority()};
};

TEST_F(TlsTest, TrustedCertificateCarriesLinesByNameAndByAddress) {
  OpensslServer server(certificates().good());
  ASSERT_GT(server.port(), 0);
  // The good certificate must verify both by its DNS name and by its IP address entry.
  for (const char* host : {"localhost", "127.0.0.1"}) {
    LineSocket socket;
    ASSERT_EQ(Connect(socket, server.port(), {.host = host, .trusted_fingerprints = {}}), Result::kOk) << host;
    EXPECT_TRUE(socket.is_tls());
    EXPECT_EQ(socket.tls_outcome().failure, Failure::kNone);
    EXPECT_EQ(socket.tls_outcome().fingerprint, certificates().Fingerprint(certificates().good()));
    EXPECT_EQ(Exchange(socket).rfind("HTTP/1.0 200", 0), 0u) << host;
  }
}

// Each failing certificate is refused with its reason and fingerprint, and
// accepted once exactly that fingerprint is trusted (in any spelling).
TEST_F(TlsTest, FailingCertificatesNameTheirReasonAndPassWhenTrusted) {
  struct Case {
    const char* name;
    TestCertificates::Pair pair;
    const char* host;
    CertificateProblem problem;
  };
  const Case cases[] = {
      {"self-signed", certificates().self_signed(), "localhost", CertificateProblem::kNotTrusted},
      {"expired", certificates().expired(), "localhost", CertificateProblem::kExpired},
      {"other name", certificates().wrong_name(), "localhost", CertificateProblem::kWrongName},
      {"other address", certificates().good(), "127.0.0.2", CertificateProblem::kWrongName},
  };
  for (const Case& c : cases) {
    OpensslServer server(c.pair);
    ASSERT_GT(server.port(), 0) << c.name;
    const std::string fingerprint = certificates().Fingerprint(c.pair);
    LineSocket socket;
    EXPECT_EQ(Connect(socket, server.port(), {.host = c.host, .trusted_fingerprints = {}}), Result::kFailed) << c.name;
    EXPECT_EQ(socket.tls_outcome().failure, Failure::kCertificate) << c.name;
    EXPECT_EQ(socket.tls_outcome().problem, c.problem) << c.name;
    EXPECT_EQ(socket.tls_outcome().fingerprint, fingerprint) << c.name;
    // A failed check closes the socket, which is why the same object can be opened again below.
    EXPECT_FALSE(socket.is_open()) << c.name;

    // Another certificate's fingerprint does not help.
    const bool self_signed = c.pair.certificate == certificates().self_signed().certificate;
    const std::string other =
        certificates().Fingerprint(self_signed ? certificates().good() : certificates().self_signed());
    EXPECT_EQ(Connect(socket, server.port(), {.host = c.host, .trusted_fingerprints = {other}}), Result::kFailed);

    std::string spelled;
    // Lowercase with colons removed: the trusted spelling must match regardless of case and
    // separators.
    for (const char ch : fingerprint) {
      if (ch != ':') spelled += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    ASSERT_EQ(Connect(socket, server.port(), {.host = c.host, .trusted_fingerprints = {other, spelled}}),
              Result::kOk)
        << c.name;
    EXPECT_EQ(socket.tls_outcome().failure, Failure::kNone);
    EXPECT_EQ(socket.tls_outcome().problem, c.problem) << "the reason stays visible";
    EXPECT_EQ(Exchange(socket).rfind("HTTP/1.0 200", 0), 0u) << c.name;
  }
}

TEST_F(TlsTest, SilentPeerEndsTheHandshakeWithinTheLimit) {
  // kHold accepts the connection but sends nothing, so the handshake can end only by the time
  // limit.
  ScriptedServer server({{{"", "", ScriptedServer::After::kHold}}});
  LineSocket socket;
  ASSERT_EQ(socket.Open("127.0.0.1", server.port(), kShortLimitMs), Result::kOk);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(socket.StartTls({.host = "127.0.0.1", .trusted_fingerprints = {}}), Result::kTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kShortLimitMs + 1000));
  EXPECT_FALSE(socket.is_open());
}

// Bytes that came before the handshake would pass for the server's answers
// after it: someone on the path can put them there.
TEST_F(TlsTest, PlainBytesLeftBeforeTheStartAreRefused) {
  // Both lines arrive together; ReadLine takes the first, leaving "-ERR slipped in" buffered when
  // StartTls begins.
  ScriptedServer server({{{"", "+OK begin\r\n-ERR slipped in\r\n", ScriptedServer::After::kHold}}});
  LineSocket socket;
  ASSERT_EQ(socket.Open("127.0.0.1", server.port(), kLimitMs), Result::kOk);
  std::string line;
  ASSERT_EQ(socket.ReadLine(line, 100), Result::kOk);
  EXPECT_EQ(socket.StartTls({.host = "127.0.0.1", .trusted_fingerprints = {}}), Result::kFailed);
  EXPECT_EQ(socket.tls_outcome().failure, Failure::kHandshake);
  EXPECT_FALSE(socket.is_open());
}

}  // namespace
}  // namespace vostrel::net
