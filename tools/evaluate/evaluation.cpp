#include "evaluation.h"

#include <XnOpenNI.h>
#include <yaml-cpp/yaml.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "fault_pictures.h"
#include "frame_events.h"
#include "label_file.h"
#include "openni_session.h"
#include "people_analyzer.h"
#include "simcam/scene_check.h"
#include "simcam/scene_file.h"
#include "temporary_folder.h"
#include "truth_reader.h"

namespace crowdscope::evaluate {
namespace fs = std::filesystem;
namespace {

volatile sig_atomic_t stopping = 0;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFramesPerSecond = 30;
// The camera runs unpaced: a frame is late only on a machine too busy to draw
// it or to write its truth, and is waited for again (each wait gives up after
// 2 s) rather than lost to the score.
constexpr int kTimedOutWaitsWaitedOut = 5;

struct CheckedScene {
  simcam::Scene scene;
  int frames = 0;
};

// Refuses, before the camera is brought up, what the camera would refuse
// (with the user's file and line, not those of the copy the camera reads) and
// scenes whose people walk through each other or through objects, in all of
// the scene and in the frames asked for.
CheckedScene checkedScene(const std::string& sceneText, const EvaluationOptions& options) {
  CheckedScene checked{simcam::parseScene(sceneText, options.sceneName)};
  const double length = simcam::sceneLength(checked.scene);
  checked.frames = options.frames > 0 ? options.frames : static_cast<int>(std::lround(length * kFramesPerSecond));
  if (options.allowCollisions) return checked;
  std::string refusal;
  const double seconds = std::max(length, double(checked.frames) / kFramesPerSecond);
  for (const simcam::Collision& collision : simcam::findCollisions(checked.scene, seconds)) {
    refusal += (refusal.empty() ? "" : "\n") + options.sceneName + ": " + collision.describe();
  }
  if (!refusal.empty()) {
    throw std::runtime_error(refusal + "\n(--allow-collisions scores such a scene all the same)");
  }
  return checked;
}

// The depths the pictures' colours span: the sensor's range.
pictures::DepthScale depthScale(const simcam::Scene& scene) {
  const double farthest = scene.sensor.enabled ? scene.sensor.range : 10.0;
  return {500, static_cast<unsigned>(std::lround(farthest * 1000))};
}

// The ground truth of a run: files of the evaluation's own, given back to the
// file system as they are read, or files to leave as they are (kept, or
// beside a recording). Without an object map (a recording's truth) no moved
// objects are told.
struct TruthFiles {
  std::string truth;
  std::string personMap;
  std::string objectMap;
  bool releaseAsRead = false;
};

// The scene as the evaluation runs it: unpaced, writing its truth to files.
// The camera takes both from its scene file alone, so it gets this copy rather
// than a link to the user's file (checkedScene has read that file under its
// own name).
std::string evaluationScene(const std::string& sceneText, const TruthFiles& files) {
  YAML::Node scene = YAML::Load(sceneText);
  scene["pacing"] = "unpaced";
  scene["truth"] = YAML::Node(YAML::NodeType::Map);
  scene["truth"]["path"] = files.truth;
  scene["truth"]["person_map"] = files.personMap;
  scene["truth"]["object_map"] = files.objectMap;
  YAML::Emitter out;
  out << scene;
  return out.c_str();
}

FloorPlane toFloor(const XnPlane3D& plane) {
  return {{plane.vNormal.X, plane.vNormal.Y, plane.vNormal.Z},
          {plane.ptPoint.X, plane.ptPoint.Y, plane.ptPoint.Z}};
}

std::string statusText(const char* step, XnStatus status) {
  return std::string(step) + ": " + xnGetStatusString(status);
}

std::string createdFolder(const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw std::runtime_error("cannot create the folder " + folder + ": " + error.message());
  return folder;
}

// Where the truth and the labels go: the folder to keep them in, or a fresh
// temporary one removed with its contents.
class Workspace {
 public:
  explicit Workspace(const std::string& keepFolder) {
    if (keepFolder.empty()) {
      temporary_.emplace();
      path_ = temporary_->path();
    } else {
      path_ = createdFolder(keepFolder);
    }
  }

  std::string file(const char* name) const { return (fs::path(path_) / name).string(); }

 private:
  std::optional<crowdscope::testing::TemporaryFolder> temporary_;
  std::string path_;
};

// Scores the module on the frames of an opened session against the truth of
// those frames; frames 0: until the camera's end of file.
Evaluation score(OpenNiSession& session, const TruthFiles& files, int frames, const pictures::DepthScale& scale,
                 const Workspace& workspace, const EvaluationOptions& options) {
  if (session.status() != XN_STATUS_OK) throw std::runtime_error(statusText("bring-up", session.status()));

  TruthReader truth(files.truth, files.personMap, size_t(kWidth) * kHeight, files.objectMap);
  Scorer scorer(kWidth, kHeight);
  SceneMetaData sceneMetaData;
  XnSceneMetaData* labels = sceneMetaData.get();
  if (labels == nullptr) throw std::runtime_error("cannot allocate the scene metadata");
  std::unique_ptr<LabelFile> labelFile;
  if (!options.keepFolder.empty()) labelFile = std::make_unique<LabelFile>(workspace.file("labels.bin"), truth.pixels());
  std::unique_ptr<FaultPictures> pictures;
  if (!options.picturesFolder.empty()) {
    pictures = std::make_unique<FaultPictures>(createdFolder(options.picturesFolder), options.sceneName, scale);
  }
  std::unique_ptr<FrameEventLog> events;
  if (!options.eventsFolder.empty()) {
    events = std::make_unique<FrameEventLog>(createdFolder(options.eventsFolder) + "/events.txt");
  }

  // The same analysis beside the module, on the same frames, to time it alone.
  XnFieldOfView fov{};
  xnGetDepthFieldOfView(session.depth(), &fov);
  people::PeopleAnalyzer timed(kWidth, kHeight,
                               {float(2 * std::tan(fov.fHFOV / 2)), float(2 * std::tan(fov.fVFOV / 2))});
  double totalMicroseconds = 0;
  int timedFrames = 0;

  Evaluation evaluation;
  TruthFrame truthFrame;
  for (int frame = 0; frames == 0 || frame < frames; ++frame) {
    if (stopRequested()) throw std::runtime_error("interrupted at frame " + std::to_string(frame));
    XnStatus waited = session.waitForFrame();
    for (int again = 0; waited == XN_STATUS_WAIT_DATA_TIMEOUT && again < kTimedOutWaitsWaitedOut; ++again) {
      waited = session.waitForFrame();
    }
    if (waited == XN_STATUS_EOF) break;
    if (waited != XN_STATUS_OK) {
      ++evaluation.failedWaits;
      continue;
    }
    const XnStatus status = xnGetUserPixels(session.users(), 0, labels);
    if (status != XN_STATUS_OK) throw std::runtime_error(statusText("user pixels", status));
    XnPlane3D plane;
    const bool hasFloor = xnGetFloor(session.scene(), &plane) == XN_STATUS_OK;
    const FloorPlane reported = toFloor(plane);
    if (!truth.seek(xnGetFrameID(session.depth()), truthFrame)) {
      throw std::runtime_error("the ground truth has no record of frame " +
                               std::to_string(xnGetFrameID(session.depth())));
    }
    if (files.releaseAsRead && frame % kFramesPerSecond == 0) truth.releaseReadMaps();
    const FrameFaults& faults = scorer.addFrame(labels->pData, truthFrame, hasFloor ? &reported : nullptr);
    if (labelFile) labelFile->write(truthFrame.id, truthFrame.timestamp, labels->pData);
    if (events) events->write(truthFrame, faults);
    if (pictures) pictures->add(truthFrame, labels->pData, xnGetDepthMap(session.depth()), faults);

    const auto start = std::chrono::steady_clock::now();
    timed.analyze(xnGetDepthMap(session.depth()));
    const double microseconds =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    totalMicroseconds += microseconds;
    evaluation.maxMicroseconds = std::max(evaluation.maxMicroseconds, microseconds);
    ++timedFrames;
  }
  if (labelFile) labelFile->close();
  if (events) events->close();
  evaluation.report = scorer.report();
  if (timedFrames > 0) evaluation.meanMicroseconds = totalMicroseconds / timedFrames;
  return evaluation;
}

// Ctrl-C reaches niReg too, in the same process group: a registration that it
// cuts short fails for that reason alone.
template <typename Source>
void openSession(std::optional<OpenNiSession>& session, const Source& source) {
  try {
    session.emplace(source);
  } catch (const std::runtime_error&) {
    if (stopRequested()) throw std::runtime_error("interrupted while registering the modules");
    throw;
  }
}

Evaluation run(const std::string& sceneText, const CheckedScene& checked, const EvaluationOptions& options) {
  const Workspace workspace(options.keepFolder);
  const TruthFiles files{workspace.file("truth.txt"), workspace.file("persons.bin"), workspace.file("objects.bin"),
                         options.keepFolder.empty()};
  std::optional<OpenNiSession> session;
  openSession(session, evaluationScene(sceneText, files));
  return score(*session, files, checked.frames, depthScale(checked.scene), workspace, options);
}

bool isRecording(const std::string& path) { return fs::path(path).extension() == ".oni"; }

// A recording of a simulated scene, with the truth crowdscope-record kept beside it.
Evaluation evaluateRecording(const std::string& path, const EvaluationOptions& options) {
  const std::string truthPath = path + ".truth";
  const std::string personMapPath = path + ".personmap";
  for (const std::string& file : {path, truthPath, personMapPath}) {
    if (!fs::is_regular_file(file)) {
      throw std::runtime_error(path + ": there is no " + file +
                               " (the ground truth is kept beside recordings of simulated scenes with truth)");
    }
  }
  const Workspace workspace(options.keepFolder);
  std::optional<OpenNiSession> session;
  try {
    openSession(session, OpenNiSession::Recording{fs::absolute(path).string()});
    return score(*session, {truthPath, personMapPath, ""}, options.frames, {500, 10000}, workspace, options);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(path + ": " + error.what());
  }
}

}  // namespace

void requestStop() { stopping = 1; }
bool stopRequested() { return stopping != 0; }

Evaluation evaluateScene(const std::string& sceneText, int frames) {
  EvaluationOptions options;
  options.frames = frames;
  return evaluateScene(sceneText, options);
}

Evaluation evaluateSceneFile(const std::string& path, EvaluationOptions options) {
  options.sceneName = path;
  if (isRecording(path)) return evaluateRecording(path, options);
  simcam::loadSceneFile(path);  // what the camera would say of the file itself: a folder, a pipe, too big
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  options.sceneName = path;
  return evaluateScene(text.str(), options);
}

Evaluation evaluateScene(const std::string& sceneText, const EvaluationOptions& options) {
  const CheckedScene checked = checkedScene(sceneText, options);
  try {
    return run(sceneText, checked, options);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(options.sceneName + ": " + error.what());
  }
}

}  // namespace crowdscope::evaluate
