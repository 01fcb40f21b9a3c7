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
Scene sceneFor(const XnChar* configDir) {
  if (configDir != nullptr) {
    const std::filesystem::path file = std::filesystem::path(configDir) / "scene.yaml";
    if (std::filesystem::exists(file)) return loadSceneFile(file.string());
  }
  return defaultScene();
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
