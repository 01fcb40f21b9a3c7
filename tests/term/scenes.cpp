/*
 * Reads a scene by joining its name to a compile-time directory.
 */
#include "scenes.h"

#include "read_file.h"

namespace crowdscope::testing {

std::string read_scene(const std::string& name) { return readFile(std::string(CROWDSCOPE_TERM_SCENES) + "/" + name); }

}  // namespace crowdscope::testing
