// The OpenNI 1.x entry points of the libfreenect bridge: one depth generator
// that shows a Kinect for Xbox 360.
//
// Its settings, `freenect.yaml` in its config folder, are for recordings played
// by libfreenect's replay library:
//   pacing: real-time   # or unpaced: no frame is dropped for a slow reader; the
//                       # replay waits until the last frame is taken
#include <XnModuleCppRegistratration.h>

#include <cstdio>
#include <memory>

#include "depth_node/depth_node.h"
#include "depth_node/driver_source.h"
#include "depth_node/exporter.h"
#include "depth_node/settings_file.h"
#include "kinect_camera.h"

namespace crowdscope::freenect {

namespace {

constexpr char kNodeName[] = "FreenectDepthBridge";

class FreenectBridgeExporter : public depth_node::DepthNodeExporter<kNodeName> {
 public:
  XnStatus Create(xn::Context& /*context*/, const XnChar* /*instanceName*/, const XnChar* /*creationInfo*/,
                  xn::NodeInfoList* /*neededTrees*/, const XnChar* configDir,
                  xn::ModuleProductionNode** instance) override {
    try {
      const depth_node::SettingsFile settings(configDir, "freenect.yaml", {"pacing"});
      const bool paced = settings.choice("pacing", {"real-time", "unpaced"}) == "real-time";
      auto camera = std::make_unique<KinectCamera>();
      const depth_node::SensorDescription sensor = camera->sensor();
      const auto delivery = paced ? depth_node::DriverSource::Delivery::Latest : depth_node::DriverSource::Delivery::Lossless;
      auto source = std::make_unique<depth_node::DriverSource>(std::move(camera), delivery);
      *instance = new depth_node::DepthNode(std::move(source), sensor);
      return XN_STATUS_OK;
    } catch (const depth_node::SettingsError& error) {
      std::fprintf(stderr, "libfreenect bridge: %s\n", error.what());
      return XN_STATUS_BAD_PARAM;
    } catch (const CameraError& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return error.status();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "libfreenect bridge: %s\n", error.what());
      return XN_STATUS_ERROR;
    }
  }

 protected:
  bool deviceAttached() override { return KinectCamera::attached(); }
};

}  // namespace

}  // namespace crowdscope::freenect

using crowdscope::freenect::FreenectBridgeExporter;

XN_EXPORT_MODULE(xn::Module)
XN_EXPORT_DEPTH(FreenectBridgeExporter)
