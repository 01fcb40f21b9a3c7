// A name server of the test's own on a loopback address, port 53, for programs
// whose /etc/resolv.conf points at it (a mount namespace of their own): it
// leaves every query unanswered until told to answer, then gives 127.0.0.1 for
// every name. Binding port 53 needs root.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "temporary_folder.h"

namespace crowdscope::testing {

class NameServer {
 public:
  // Throws when no loopback address of 127.77.0.0/16 can be bound on port 53.
  NameServer();
  ~NameServer();
  NameServer(const NameServer&) = delete;
  NameServer& operator=(const NameServer&) = delete;

  // A resolv.conf naming this server alone (the file lives as long as this).
  const std::string& resolverConfiguration() const { return configuration_; }

  // From now on every query gets 127.0.0.1.
  void startAnswering() { answering_ = true; }
  int queriesSeen() const { return queries_; }

 private:
  int socket_ = -1;
  TemporaryFolder folder_;
  std::string configuration_;
  std::atomic<bool> answering_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<int> queries_{0};
  std::thread thread_;
};

}  // namespace crowdscope::testing
