/*
 * Has mkdtemp create the folder, writing the unique name over the X's in the pattern, and removes
 * the tree on destruction.
 */
#include "temporary_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace crowdscope::testing {

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace crowdscope::testing
