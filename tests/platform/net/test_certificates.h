#pragma once

#include <string>
#include <vector>

#include "platform/net/tls_session.h"
#include "tests/support/temp_folder.h"

namespace vostrel::test {

// A test authority and server certificates made with the openssl command line
// in a temporary folder: one signed by the authority for localhost and
// 127.0.0.1, one expired, one for another name, and a self-signed one.
class TestCertificates {
 public:
  struct Pair {
    std::string certificate;  // PEM files
    std::string key;
  };

  TestCertificates();
  bool ok() const { return ok_; }

  // Point SSL_CERT_FILE here to trust the test authority alone.
  std::string authority() const { return folder_.File("ca.crt"); }
  Pair good() const { return PairOf("good"); }
  Pair expired() const { return PairOf("expired"); }
  Pair wrong_name() const { return PairOf("wrong"); }
  Pair self_signed() const { return PairOf("self"); }

  // The certificates that fail for 127.0.0.1, each with the reason given.
  struct Failing {
    const char* name;
    Pair pair;
    net::CertificateProblem problem;
  };
  std::vector<Failing> failing() const {
    return {{"self-signed", self_signed(), net::CertificateProblem::kNotTrusted},
            {"wrong name", wrong_name(), net::CertificateProblem::kWrongName},
            {"expired", expired(), net::CertificateProblem::kExpired}};
  }

  // SHA-256 as "AB:CD:..", as the openssl command prints it.
  std::string Fingerprint(const Pair& pair) const;

 private:
  Pair PairOf(const std::string& name) const { return {folder_.File(name + ".crt"), folder_.File(name + ".key")}; }
  bool Make();
  bool Run(const std::string& arguments) const;
  bool Sign(const std::string& name, const std::string& names, int days) const;

  TempFolder folder_;
  bool ok_ = false;
};

// Trusts the given authority file besides the system folder while the object
// lives, through SSL_CERT_FILE.
class TrustAuthority {
 public:
  explicit TrustAuthority(const std::string& authority);
  ~TrustAuthority();
  TrustAuthority(const TrustAuthority&) = delete;
  TrustAuthority& operator=(const TrustAuthority&) = delete;

 private:
  bool had_ = false;
  std::string previous_;
};

}  // namespace vostrel::test
