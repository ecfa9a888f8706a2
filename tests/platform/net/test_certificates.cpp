/*
 * Builds the test certificate set by running openssl commands inside the temporary folder, and
 * swaps the SSL_CERT_FILE environment variable for the lifetime of a TrustAuthority. The
 * constructor runs Make once and keeps its success in ok_. Make must create the authority first
 * because every Sign call reads ca.crt and ca.key from the same folder. Fingerprint asks openssl
 * for a certificate's SHA-256 digest and trims the output to the hex value.
 */
#include "tests/platform/net/test_certificates.h"

#include <cstdlib>

#include "tests/support/command_output.h"

namespace vostrel::test {
namespace {

// The key is left unencrypted with -nodes, so the server can load it without a passphrase.
constexpr char kNewKey[] = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
// Names both forms the tests connect by, so a certificate carrying them verifies for "localhost"
// and for 127.0.0.1.
constexpr char kLocalNames[] = "DNS:localhost,IP:127.0.0.1";

}  // namespace

TestCertificates::TestCertificates() { ok_ = Make(); }

bool TestCertificates::Run(const std::string& arguments) const {
  // Changing into the folder makes every relative file name in the arguments refer to that folder;
  // a nonzero exit status gives false.
  return RunCommandLine("cd '" + folder_.path().string() + "' && openssl " + arguments).status == 0;
}

// A key and a certificate for `names`, signed by the test authority; a
// negative `days` gives one that ended before it began: expired.
bool TestCertificates::Sign(const std::string& name, const std::string& names, int days) const {
  WriteWholeFile(folder_.path() / (name + ".ext"), "subjectAltName=" + names + "\n");
  // First a request with a new key and CN=name, then the authority signs it using the .ext file as
  // its extensions; -CAcreateserial creates the serial file on first use, and && skips signing
  // when the request fails.
  return Run(std::string("req ") + kNewKey + " -keyout " + name + ".key -out " + name + ".csr -subj /CN=" + name) &&
         Run("x509 -req -in " + name + ".csr -CA ca.crt -CAkey ca.key -CAcreateserial -days " + std::to_string(days) +
             " -extfile " + name + ".ext -out " + name + ".crt");
}

bool TestCertificates::Make() {
  // The chain stops at the first failing command, so ok_ is false and later files are missing;
  // "self" carries the local names and fails only on trust.
  return Run(std::string("req -x509 ") + kNewKey + " -keyout ca.key -out ca.crt -days 30 -subj /CN=Test-Authority") &&
         Sign("good", kLocalNames, 30) && Sign("expired", kLocalNames, -1) &&
         Sign("wrong", "DNS:mail.other.invalid", 30) &&
         Run(std::string("req -x509 ") + kNewKey + " -keyout self.key -out self.crt -days 30 -subj /CN=localhost" +
             " -addext subjectAltName=" + kLocalNames);
}

std::string TestCertificates::Fingerprint(const Pair& pair) const {
  CommandOutput output = RunCommandLine("openssl x509 -noout -fingerprint -sha256 -in '" + pair.certificate + "'");
  // "sha256 Fingerprint=AB:CD:..\n"
  const size_t equals = output.out.find('=');
  // An empty result means openssl failed or printed no '='.
  if (output.status != 0 || equals == std::string::npos) return "";
  std::string value = output.out.substr(equals + 1);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

TrustAuthority::TrustAuthority(const std::string& authority) {
  // getenv returns null when the variable is unset, so had_ tells unset apart from set, and the
  // value is copied before setenv can replace it.
  if (const char* value = std::getenv("SSL_CERT_FILE")) {
    had_ = true;
    previous_ = value;
  }
  ::setenv("SSL_CERT_FILE", authority.c_str(), 1);
}

// Restores the earlier value, or removes the variable when none existed, so later tests see the
// environment as before.
TrustAuthority::~TrustAuthority() {
  if (had_) {
    ::setenv("SSL_CERT_FILE", previous_.c_str(), 1);
  } else {
    ::unsetenv("SSL_CERT_FILE");
  }
}

}  // namespace vostrel::test
