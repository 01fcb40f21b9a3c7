/*
 * Wraps a C stream whose errors surface as exceptions carrying the file's role and path.
 */
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace crowdscope::evaluate {

OutputFile::OutputFile(const std::string& path, const char* what)
    : path_(path), what_(what), file_(std::fopen(path.c_str(), "wb")) {
  if (!file_) throw std::runtime_error("cannot create " + what_ + " " + path + ": " + std::strerror(errno));
}

void OutputFile::close() {
  // The error flag is read before fclose ends the stream; release() keeps the deleter from closing
  // it twice.
  const bool failed = std::ferror(file_.get()) != 0;
  if (std::fclose(file_.release()) != 0 || failed) {
    throw std::runtime_error("cannot write " + what_ + " " + path_ + ": " + std::strerror(errno));
  }
}

}  // namespace crowdscope::evaluate
