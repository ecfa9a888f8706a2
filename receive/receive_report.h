#pragma once

#include <cstdint>
#include <string>

namespace vostrel::receive {

// How a receive run shows itself: the main window implements it with its
// status bar, boxes and mail list, the store tool with lines on its output.
// The run itself knows nothing of either.
class ReceiveReport {
 public:
  virtual ~ReceiveReport() = default;

  // What the run is doing, or which messages could not be fetched so far.
  virtual void ShowStatus(const std::string& text) = 0;
  // Message `number` of `count` is arriving; `total_kb` is the mailbox's size.
  virtual void ShowProgress(int64_t number, int64_t count, int64_t total_kb) = 0;
  // A mail was stored for good; the mail store is current on its record.
  virtual void MailStored() = 0;
  // The run stopped on an error that the person must read (`title` is the box's caption).
  virtual void ShowError(const std::string& text, const std::string& title) = 0;
  // The server's certificate failed its checks for `reason`: whether to
  // trust exactly the certificate with this SHA-256 fingerprint for the
  // server text `server` from now on. True connects again trusting it.
  virtual bool TrustCertificate(const std::string& server, const std::string& reason,
                                const std::string& fingerprint) = 0;
  // The run went through every message; `status` names any that failed.
  virtual void ShowFinished(const std::string& status) = 0;

  // Called about every 50 ms while the run waits on the network, in the
  // middle of a step: the window paints, nothing else runs. False ends the
  // run (the program is closing).
  virtual bool KeepWaiting() = 0;
  // Called between steps, when everything stored so far is on disk: other
  // commands may run now. False ends the run.
  virtual bool Yield() = 0;
};

}  // namespace vostrel::receive
