// A corpus of scenes: found in files and folders, evaluated in parallel, each
// scene in a process of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "evaluation.h"

namespace crowdscope::evaluate {

struct SceneFile {
  std::string name;  // for the table and for files written about it: "situations/broad_people"
  std::string path;
};

// A file stands for itself; a folder for every .yaml file in it and in its
// folders. Each scene is named by its path below the folder that holds them
// all, without ".yaml". Sorted by name, each file once. Throws
// std::runtime_error for a path that is neither, or a folder without scenes.
std::vector<SceneFile> findScenes(const std::vector<std::string>& paths);

struct SceneOutcome {
  SceneFile scene;
  bool evaluated = false;
  Evaluation evaluation;
  std::string error;  // when not evaluated: why, naming the scene's file
};

// Each scene writes the files that options.scene asks for into NAME/ below the
// folders given there.
struct CorpusOptions {
  int jobs = 1;
  EvaluationOptions scene;  // frames, collisions; folders as above
};

// progress(outcome, done, total) as each scene ends. The outcomes in the order
// of scenes. Once stopRequested(), the scenes under way stop and no more start:
// those are not evaluated.
std::vector<SceneOutcome> evaluateCorpus(const std::vector<SceneFile>& scenes, const CorpusOptions& options,
                                         const std::function<void(const SceneOutcome&, size_t, size_t)>& progress);

}  // namespace crowdscope::evaluate
