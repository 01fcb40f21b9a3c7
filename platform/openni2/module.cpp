// The OpenNI 1.x entry points of the OpenNI 2 bridge: one depth generator that
// shows an OpenNI 2 device's depth stream.
#include <XnModuleCppRegistratration.h>

#include <cstdio>
#include <memory>

#include "depth_node/depth_node.h"
#include "depth_node/driver_source.h"
#include "depth_node/exporter.h"
#include "depth_node/settings_file.h"
#include "openni2_camera.h"
#include "settings.h"

namespace crowdscope::openni2 {

namespace {

constexpr char kNodeName[] = "OpenNI2DepthBridge";

// It always offers its node: its settings may name a recording, which it cannot
// see before its creation (only that gets the config folder).
class OpenNi2BridgeExporter : public depth_node::DepthNodeExporter<kNodeName> {
 public:
  XnStatus Create(xn::Context& /*context*/, const XnChar* /*instanceName*/, const XnChar* /*creationInfo*/,
                  xn::NodeInfoList* /*neededTrees*/, const XnChar* configDir,
                  xn::ModuleProductionNode** instance) override {
    try {
      const Settings settings = readSettings(configDir);
      auto camera = std::make_unique<OpenNi2Camera>(settings);
      const depth_node::SensorDescription sensor = camera->sensor();
      const auto delivery = settings.paced ? depth_node::DriverSource::Delivery::Latest
                                           : depth_node::DriverSource::Delivery::Lossless;
      auto source = std::make_unique<depth_node::DriverSource>(std::move(camera), delivery);
      *instance = new depth_node::DepthNode(std::move(source), sensor);
      return XN_STATUS_OK;
    } catch (const depth_node::SettingsError& error) {
      std::fprintf(stderr, "OpenNI 2 bridge: %s\n", error.what());
      return XN_STATUS_BAD_PARAM;
    } catch (const CameraError& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return error.status();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "OpenNI 2 bridge: %s\n", error.what());
      return XN_STATUS_ERROR;
    }
  }
};

}  // namespace

}  // namespace crowdscope::openni2

using crowdscope::openni2::OpenNi2BridgeExporter;

XN_EXPORT_MODULE(xn::Module)
XN_EXPORT_DEPTH(OpenNi2BridgeExporter)
