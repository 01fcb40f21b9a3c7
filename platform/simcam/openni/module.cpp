// The OpenNI entry points of the simulated camera module: one depth generator.
#include <XnModuleCppRegistratration.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "depth_node/depth_node.h"
#include "depth_node/exporter.h"
#include "simcam/pinhole.h"
#include "simcam/scene_file.h"
#include "simulated_frames.h"

namespace crowdscope::simcam {

namespace {

// The scene file in the config folder, or the built-in scene when there is none.
// A launcher puts there a symbolic link to the user's own file: errors name that
// file, which the user knows, rather than the link in a temporary folder.
Scene sceneFor(const XnChar* configDir) {
  namespace fs = std::filesystem;
  if (configDir == nullptr) return defaultScene();
  const fs::path file = fs::path(configDir) / "scene.yaml";
  std::error_code error;
  const fs::file_status link = fs::symlink_status(file, error);
  if (!fs::exists(link)) return defaultScene();
  if (!fs::is_symlink(link)) return loadSceneFile(file.string());
  const fs::path target = fs::read_symlink(file, error);
  return loadSceneFile(error ? file.string() : (fs::path(configDir) / target).lexically_normal().string());
}

constexpr char kNodeName[] = "SimulatedDepthCamera";

class SimulatedCameraExporter : public depth_node::DepthNodeExporter<kNodeName> {
 public:
  XnStatus Create(xn::Context& /*context*/, const XnChar* /*instanceName*/, const XnChar* /*creationInfo*/,
                  xn::NodeInfoList* /*neededTrees*/, const XnChar* configDir,
                  xn::ModuleProductionNode** instance) override {
    try {
      const depth_node::SensorDescription sensor{kMaxDepth, kHorizontalFov, verticalFov()};
      *instance = new depth_node::DepthNode(std::make_unique<SimulatedFrames>(sceneFor(configDir)), sensor);
      return XN_STATUS_OK;
    } catch (const SceneError& error) {
      std::fprintf(stderr, "simulated camera: %s\n", error.what());
      return XN_STATUS_BAD_PARAM;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "simulated camera: %s\n", error.what());
      return XN_STATUS_ERROR;
    }
  }
};

}  // namespace

}  // namespace crowdscope::simcam

using crowdscope::simcam::SimulatedCameraExporter;

XN_EXPORT_MODULE(xn::Module)
XN_EXPORT_DEPTH(SimulatedCameraExporter)
