#include "evaluation.h"

#include <XnOpenNI.h>
#include <yaml-cpp/yaml.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "openni_session.h"
#include "people_analyzer.h"
#include "truth_reader.h"

namespace crowdscope::evaluate {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFramesPerSecond = 30;

// The scene as the evaluation runs it: unpaced, writing its truth to files.
std::string evaluationScene(const std::string& sceneText, const std::string& truthPath,
                            const std::string& personMapPath, int& frames) {
  YAML::Node scene;
  try {
    scene = YAML::Load(sceneText);
  } catch (const YAML::Exception& error) {
    throw std::runtime_error(std::string("the scene is not YAML: ") + error.what());
  }
  if (!scene.IsMap()) throw std::runtime_error("the scene is not a YAML map");
  if (frames <= 0) {
    const double loop = scene["loop"] ? scene["loop"].as<double>(0.0) : 0.0;
    frames = loop > 0 ? static_cast<int>(std::lround(loop * kFramesPerSecond)) : 20 * kFramesPerSecond;
  }
  scene["pacing"] = "unpaced";
  scene["truth"] = YAML::Node(YAML::NodeType::Map);
  scene["truth"]["path"] = truthPath;
  scene["truth"]["person_map"] = personMapPath;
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

// A fresh temporary folder for the truth files, removed with its contents.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "crowdscope-evaluate-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a temporary folder for the ground truth");
    }
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

Evaluation evaluateScene(const std::string& sceneText, int frames) {
  TemporaryFolder folder;
  const std::string truthPath = folder.path() + "/truth.txt";
  const std::string personMapPath = folder.path() + "/persons.bin";
  OpenNiSession session(evaluationScene(sceneText, truthPath, personMapPath, frames));
  if (session.status() != XN_STATUS_OK) throw std::runtime_error(statusText("bring-up", session.status()));

  TruthReader truth(truthPath, personMapPath, size_t(kWidth) * kHeight);
  Scorer scorer(kWidth, kHeight);
  SceneMetaData sceneMetaData;
  XnSceneMetaData* labels = sceneMetaData.get();
  if (labels == nullptr) throw std::runtime_error("cannot allocate the scene metadata");

  // The same analysis beside the module, on the same frames, to time it alone.
  XnFieldOfView fov{};
  xnGetDepthFieldOfView(session.depth(), &fov);
  people::PeopleAnalyzer timed(kWidth, kHeight,
                               {float(2 * std::tan(fov.fHFOV / 2)), float(2 * std::tan(fov.fVFOV / 2))});
  double totalMicroseconds = 0;
  int timedFrames = 0;

  Evaluation evaluation;
  TruthFrame truthFrame;
  for (int frame = 0; frame < frames; ++frame) {
    if (session.waitForFrame() != XN_STATUS_OK) {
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
    scorer.addFrame(labels->pData, truthFrame, hasFloor ? &reported : nullptr);

    const auto start = std::chrono::steady_clock::now();
    timed.analyze(xnGetDepthMap(session.depth()));
    const double microseconds =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    totalMicroseconds += microseconds;
    evaluation.maxMicroseconds = std::max(evaluation.maxMicroseconds, microseconds);
    ++timedFrames;
  }
  evaluation.report = scorer.report();
  if (timedFrames > 0) evaluation.meanMicroseconds = totalMicroseconds / timedFrames;
  return evaluation;
}

}  // namespace crowdscope::evaluate
