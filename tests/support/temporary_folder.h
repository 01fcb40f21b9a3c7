// A fresh temporary folder for a test, removed with everything in it.
#pragma once

#include <string>

namespace crowdscope::testing {

class TemporaryFolder {
 public:
  // Named PREFIX-XXXXXX in the system's temporary folder ($TMPDIR).
  explicit TemporaryFolder(const std::string& prefix = "crowdscope-test");
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace crowdscope::testing
