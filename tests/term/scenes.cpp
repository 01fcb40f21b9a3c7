#include "scenes.h"

#include <fstream>
#include <sstream>

namespace crowdscope::testing {

std::string read_scene(const std::string& name) {
  std::ifstream in(std::string(CROWDSCOPE_TERM_SCENES) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace crowdscope::testing
