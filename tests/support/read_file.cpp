/*
 * Copies the file's buffer through a binary stream, so line endings and null bytes survive.
 */
#include "read_file.h"

#include <fstream>
#include <sstream>

namespace crowdscope::testing {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace crowdscope::testing
