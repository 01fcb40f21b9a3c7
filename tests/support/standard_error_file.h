// Sends this process's standard error to a file while alive, so that a test
// can read what an OpenNI module, which writes there, had to say.
#pragma once

#include <string>

namespace crowdscope::testing {

class StandardErrorFile {
 public:
  explicit StandardErrorFile(const std::string& path);
  ~StandardErrorFile();  // standard error goes where it went before
  StandardErrorFile(const StandardErrorFile&) = delete;
  StandardErrorFile& operator=(const StandardErrorFile&) = delete;

  // Everything written to standard error since construction.
  std::string text() const;

 private:
  std::string path_;
  int saved_ = -1;
};

}  // namespace crowdscope::testing
