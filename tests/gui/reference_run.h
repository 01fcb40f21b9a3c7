// What the tracking core makes of a scene, computed in the test's own process
// on a registry of its own: the expectation the window is checked against.
#pragma once

#include <string>
#include <vector>

#include "core/frame.h"
#include "core/message_target.h"
#include "core/user_data.h"

namespace crowdscope::testing {

// One message as the user pass hands it to its target.
struct SentMessage {
  std::string address;
  int id;
  TrackArguments track;  // only for "/track"
};

struct ReferenceRun {
  XnUInt16 maxDepth = 0;
  FrameState frame;                    // of the last frame
  std::vector<XnDepthPixel> depth;     // of the last frame
  std::vector<XnLabel> labels;         // of the last frame
  UserData users[kMaxUsers];           // after the last frame
  std::vector<SentMessage> messages;   // of all frames, in order
};

// Brings the sensor up on the scene and analyses the given number of frames.
ReferenceRun run_reference(const std::string& sceneText, int frames);

}  // namespace crowdscope::testing
