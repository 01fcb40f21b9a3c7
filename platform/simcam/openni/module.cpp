// The OpenNI entry points of the simulated camera module: one depth generator.
#include <XnModuleCppRegistratration.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "depth_node/depth_node.h"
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

class SimulatedCameraExporter : public xn::ModuleExportedProductionNode {
 public:
  void GetDescription(XnProductionNodeDescription* description) override {
    description->Type = XN_NODE_TYPE_DEPTH;
    xnOSStrCopy(description->strVendor, "crowdscope", sizeof description->strVendor);
    xnOSStrCopy(description->strName, "SimulatedDepthCamera", sizeof description->strName);
    description->Version = {1, 0, 0, 0};
  }

  XnStatus EnumerateProductionTrees(xn::Context& /*context*/, xn::NodeInfoList& trees,
                                    xn::EnumerationErrors* /*errors*/) override {
    XnProductionNodeDescription description;
    GetDescription(&description);
    return trees.Add(description, nullptr, nullptr);
  }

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

  void Destroy(xn::ModuleProductionNode* instance) override { delete instance; }
};

}  // namespace

}  // namespace crowdscope::simcam

using crowdscope::simcam::SimulatedCameraExporter;

XN_EXPORT_MODULE(xn::Module)
XN_EXPORT_DEPTH(SimulatedCameraExporter)
