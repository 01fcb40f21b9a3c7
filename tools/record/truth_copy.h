// The simulated camera's ground truth of the frames a recording holds, written
// beside the recording and numbered as the recording plays them back: frame k
// of the recording is frame k of the copy, its timestamp counted from the first
// recorded frame. The format is the camera's (platform/simcam/README.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace crowdscope::record {

struct RecordedFrame {
  std::uint32_t cameraId;
  std::uint64_t cameraTimestamp;
};

// Copies the records of `frames` (in the order recorded) from the camera's
// truth file and person map (either path may be empty) to truthCopy and
// personMapCopy. Returns an empty text, or what went wrong.
std::string copyTruth(const std::string& truthPath, const std::string& personMapPath,
                      const std::vector<RecordedFrame>& frames, const std::string& truthCopy,
                      const std::string& personMapCopy);

}  // namespace crowdscope::record
