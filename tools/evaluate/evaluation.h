// Runs the simulated camera, unpaced, and the people-segmentation module
// through OpenNI over a scene, and scores the module's floor and users against
// the camera's ground truth.
#pragma once

#include <string>
#include <type_traits>

#include "scorer.h"

namespace crowdscope::evaluate {

struct EvaluationOptions {
  std::string sceneName = "scene";  // names the scene in errors: the user's file
  int frames = 0;                   // 0: the scene's whole length
  bool allowCollisions = false;     // score a scene whose people walk through things
  std::string keepFolder;           // when set, truth and labels are kept here
  std::string eventsFolder;         // when set, events.txt there: what goes wrong frame by frame
  std::string picturesFolder;       // when set, pictures of frames where something goes wrong
};

struct Evaluation {
  Report report;
  int failedWaits = 0;
  double meanMicroseconds = 0;  // the analysis of one frame, on this thread
  double maxMicroseconds = 0;
};
static_assert(std::is_trivially_copyable_v<Evaluation>, "sent from a scene's own process as bytes");

// Asks the evaluation under way in this process to stop at its next frame: it
// throws, leaving no temporary files behind. Safe in a signal handler.
void requestStop();
bool stopRequested();

// Throws std::runtime_error with the reason, naming options.sceneName, when the
// scene cannot be run: a scene file the camera would refuse (its file and
// line), people walking through each other or through objects (who, when and
// where), or a failing camera or module.
Evaluation evaluateScene(const std::string& sceneText, const EvaluationOptions& options);
Evaluation evaluateScene(const std::string& sceneText, int frames = 0);
// The scene of a file, named by its path. A file ending in .oni is a recording
// of a simulated scene, which the OpenNI 2 bridge plays once, every frame; its
// truth is beside it (FILE.oni.truth and FILE.oni.personmap, as crowdscope-record
// keeps them).
Evaluation evaluateSceneFile(const std::string& path, EvaluationOptions options);

}  // namespace crowdscope::evaluate
