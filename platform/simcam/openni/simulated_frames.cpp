/*
 * Feeds a depth node from a FrameProducer and looks up the truth files' paths by property name;
 * the producer's thread announces each frame, and take() swaps it into current_.
 */
#include "simulated_frames.h"

#include <cstring>
#include <string>

#include "simcam/pinhole.h"

namespace crowdscope::simcam {

SimulatedFrames::SimulatedFrames(const Scene& scene)
    : truth_(scene.truth), producer_(scene, [this] { announceNewFrame(); }) {
  // OpenNI reads the map right after creation, before the first frame.
  current_.depth.assign(kPixels, 0);
}

SimulatedFrames::~SimulatedFrames() { producer_.stop(); }

bool SimulatedFrames::stringProperty(const char* name, char* value, std::uint32_t size) const {
  const std::string* text = nullptr;
  if (std::strcmp(name, kTruthPathProperty) == 0) text = &truth_.path;
  if (std::strcmp(name, kPersonMapPathProperty) == 0) text = &truth_.personMapPath;
  if (std::strcmp(name, kObjectMapPathProperty) == 0) text = &truth_.objectMapPath;
  // The closing zero needs room too: a path of 10 characters takes a size of 11. On failure value
  // stays untouched.
  if (text == nullptr || text->size() >= size) return false;
  std::memcpy(value, text->c_str(), text->size() + 1);
  return true;
}

}  // namespace crowdscope::simcam
