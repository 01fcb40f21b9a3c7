/*
 * Finds scene files and evaluates each in a child process. The paths given become a sorted list of
 * names and files, and a scene's index in that list ties together its job, its child and its
 * outcome. The job runs in the child and sends the Evaluation back as raw bytes; the finished
 * callback runs in the parent, where it fills the outcome and reports progress. What the job
 * changes in memory stays in the child, so the returned bytes and the files it writes are its only
 * effects.
 */
#include "corpus.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "child_processes.h"

namespace crowdscope::evaluate {
namespace fs = std::filesystem;
namespace {

std::string below(const std::string& folder, const std::string& name) {
  // An empty folder has to stay empty: joined with the name it would become a relative path.
  return folder.empty() ? "" : (fs::path(folder) / name).string();
}

// The longest folder that holds all the paths (absolute, normal).
fs::path commonFolder(const std::vector<fs::path>& paths) {
  // Needs at least one path. For /a/b/x.yaml and /a/c/y.yaml it starts with /a/b; seen from there
  // the second path begins with "..", so it climbs to /a.
  fs::path common = paths.front().parent_path();
  for (const fs::path& path : paths) {
    while (path.lexically_relative(common).begin()->string() == "..") common = common.parent_path();
  }
  return common;
}

}  // namespace

std::vector<SceneFile> findScenes(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& given : paths) {
    // With an error code these tests return false for a path that does not exist, which leads to
    // the message below instead of a filesystem exception.
    std::error_code error;
    if (fs::is_regular_file(given, error)) {
      files.push_back(given);
      continue;
    }
    if (!fs::is_directory(given, error)) throw std::runtime_error("no scene file or folder " + given);
    const size_t before = files.size();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(given)) {
      if (entry.is_regular_file() && entry.path().extension() == ".yaml") files.push_back(entry.path().string());
    }
    if (files.size() == before) throw std::runtime_error("no scene files (.yaml) in " + given);
  }

  std::vector<fs::path> absolute;
  for (const std::string& file : files) absolute.push_back(fs::absolute(file).lexically_normal());
  const fs::path common = commonFolder(absolute);
  std::vector<SceneFile> scenes;
  for (size_t i = 0; i < files.size(); ++i) {
    const fs::path relative = absolute[i].lexically_relative(common);
    // With /a as the common folder, /a/b/x.yaml is named b/x. The path is kept as it was given.
    scenes.push_back({(relative.parent_path() / relative.stem()).generic_string(), files[i]});
  }
  // The sort also brings equal names together, which std::unique needs because it compares
  // neighbours only.
  std::sort(scenes.begin(), scenes.end(), [](const SceneFile& a, const SceneFile& b) { return a.name < b.name; });
  // The same file given twice is evaluated once.
  scenes.erase(std::unique(scenes.begin(), scenes.end(),
                           [](const SceneFile& a, const SceneFile& b) { return a.name == b.name; }),
               scenes.end());
  return scenes;
}

std::vector<SceneOutcome> evaluateCorpus(const std::vector<SceneFile>& scenes, const CorpusOptions& options,
                                         const std::function<void(const SceneOutcome&, size_t, size_t)>& progress) {
  std::vector<SceneOutcome> outcomes(scenes.size());
  // Every outcome starts as interrupted, so scenes that never start already have their reason. For
  // an evaluated scene this text stays and has no meaning; check evaluated first.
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
    // Copying bytes works only while Evaluation is trivially copyable: a string, vector or pointer
    // in it would refer to the child's memory. The layout agrees because the child is a fork of
    // this program.
    return std::string(reinterpret_cast<const char*>(&evaluation), sizeof evaluation);
  };
  const auto finished = [&](size_t i, ChildOutcome&& child) {
    SceneOutcome& outcome = outcomes[i];
    // A child can exit with 0 although its write broke off, so the size is checked before the
    // copy.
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
