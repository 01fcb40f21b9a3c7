// The OpenNI entry points of the simulated camera module: one depth generator.
#include <XnModuleCppRegistratration.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "depth_node.h"
#include "simcam/scene_file.h"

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
      *instance = new DepthNode(sceneFor(configDir));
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
