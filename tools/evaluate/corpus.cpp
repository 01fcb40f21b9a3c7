#include "corpus.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "child_processes.h"

namespace crowdscope::evaluate {
namespace fs = std::filesystem;
namespace {

std::string withoutExtension(const fs::path& path) { return (path.parent_path() / path.stem()).generic_string(); }

std::string below(const std::string& folder, const std::string& name) {
  return folder.empty() ? "" : (fs::path(folder) / name).string();
}

}  // namespace

std::vector<SceneFile> findScenes(const std::vector<std::string>& paths) {
  std::vector<SceneFile> scenes;
  for (const std::string& given : paths) {
    const fs::path path(given);
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
      scenes.push_back({withoutExtension(path.lexically_normal()), given});
      continue;
    }
    if (!fs::is_directory(path, error)) throw std::runtime_error("no scene file or folder " + given);
    const fs::path folder = path.lexically_normal();
    const std::string folderName = (folder.filename().empty() ? folder.parent_path() : folder).filename().string();
    size_t found = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".yaml") continue;
      const fs::path relative = entry.path().lexically_relative(path);
      scenes.push_back({withoutExtension(fs::path(folderName) / relative), entry.path().string()});
      ++found;
    }
    if (found == 0) throw std::runtime_error("no scene files (.yaml) in " + given);
  }
  std::sort(scenes.begin(), scenes.end(), [](const SceneFile& a, const SceneFile& b) { return a.name < b.name; });
  for (size_t i = 1; i < scenes.size(); ++i) {
    if (scenes[i].name == scenes[i - 1].name) {
      throw std::runtime_error("two scenes named " + scenes[i].name + ": " + scenes[i - 1].path + " and " +
                               scenes[i].path);
    }
  }
  return scenes;
}

std::vector<SceneOutcome> evaluateCorpus(const std::vector<SceneFile>& scenes, const CorpusOptions& options,
                                         const std::function<void(const SceneOutcome&, size_t, size_t)>& progress) {
  std::vector<SceneOutcome> outcomes(scenes.size());
  for (size_t i = 0; i < scenes.size(); ++i) {
    outcomes[i].scene = scenes[i];
    outcomes[i].error = scenes[i].path + ": interrupted before it started";
  }
  size_t done = 0;
  const auto job = [&](size_t i) {
    EvaluationOptions sceneOptions = options.scene;
    sceneOptions.keepFolder = below(options.scene.keepFolder, scenes[i].name);
    sceneOptions.eventsFolder = below(options.scene.eventsFolder, scenes[i].name);
    sceneOptions.picturesFolder = below(options.scene.picturesFolder, scenes[i].name);
    const Evaluation evaluation = evaluateSceneFile(scenes[i].path, sceneOptions);
    return std::string(reinterpret_cast<const char*>(&evaluation), sizeof evaluation);
  };
  const auto finished = [&](size_t i, ChildOutcome&& child) {
    SceneOutcome& outcome = outcomes[i];
    if (child.succeeded && child.result.size() == sizeof(Evaluation)) {
      outcome.evaluated = true;
      std::memcpy(&outcome.evaluation, child.result.data(), sizeof(Evaluation));
    } else {
      std::string reason = child.succeeded ? "the evaluation's result was cut short" : child.failure;
      if (reason.rfind(scenes[i].path, 0) != 0) reason = scenes[i].path + ": " + reason;
      // What the camera or the module said on the way is part of the reason.
      if (!child.output.empty()) reason += "\n" + child.output;
      while (!reason.empty() && reason.back() == '\n') reason.pop_back();
      outcome.error = reason;
    }
    progress(outcome, ++done, scenes.size());
  };
  runInChildren(scenes.size(), options.jobs, job, finished, stopRequested);
  return outcomes;
}

}  // namespace crowdscope::evaluate
