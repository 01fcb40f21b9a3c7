// The kinds of scene the generator makes, each a kind of place with its own
// camera, room, furniture and people, and `random`, drawn from the whole
// envelope of installations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace crowdscope::scenes {

struct KindInfo {
  std::string name;
  std::string description;  // one line
};

const std::vector<KindInfo>& kinds();

// The scene file of a kind and number, the same for the same two on every run.
// Throws std::invalid_argument for a kind not in kinds().
std::string generateScene(const std::string& kind, std::uint32_t number);

}  // namespace crowdscope::scenes
