// A file the evaluation writes from start to end: failing to create it throws
// at once, failing to write it throws when it is closed.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace crowdscope::evaluate {

class OutputFile {
 public:
  // what names the file in errors: "the events file". Throws std::runtime_error.
  OutputFile(const std::string& path, const char* what);

  std::FILE* get() const { return file_.get(); }
  // Throws std::runtime_error when not all of it could be written.
  void close();

 private:
  struct Close {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::string path_;
  std::string what_;
  std::unique_ptr<std::FILE, Close> file_;
};

}  // namespace crowdscope::evaluate
