#include "core/sensor_nodes.h"

#include "core/status.h"
#include "core/user_data.h"

#include <cstdio>

namespace {

XnMapOutputMode full_frame_mode() {
  XnMapOutputMode mode;
  mode.nXRes = kMapWidth;
  mode.nYRes = kMapHeight;
  mode.nFPS = 30;
  return mode;
}

}  // namespace

XnUInt16 create_sensor_nodes(SensorNodes& nodes) {
  fail_on_status(xnInit(&nodes.context), "initialise context");
  fail_on_status(xnCreateDepthGenerator(nodes.context, &nodes.depthGenerator, nullptr, nullptr),
                 "create depth generator");
  XnMapOutputMode depthMode = full_frame_mode();
  fail_on_status(xnSetMapOutputMode(nodes.depthGenerator, &depthMode), "config depth generator");
  fail_on_status(xnCreateSceneAnalyzer(nodes.context, &nodes.sceneAnalyzer, nullptr, nullptr),
                 "create scene analyzer");
  XnMapOutputMode sceneMode = full_frame_mode();
  fail_on_status(xnSetMapOutputMode(nodes.sceneAnalyzer, &sceneMode), "config scene analyzer");
  fail_on_status(xnCreateUserGenerator(nodes.context, &nodes.userGenerator, nullptr, nullptr),
                 "create user generator");
  const XnUInt16 maxDepth = xnGetDeviceMaxDepth(nodes.depthGenerator);
  std::printf("Depth generator max depth=%u.\n", static_cast<unsigned>(maxDepth));
  return maxDepth;
}

void start_generating(SensorNodes& nodes) {
  std::printf("Ready to start generating.\n");
  fail_on_status(xnStartGeneratingAll(nodes.context), "start generating");
}

void shutdown_sensor(SensorNodes& nodes) {
  if (nodes.context != nullptr) {
    // xnShutdown destroys every node regardless of references, which is what
    // ending the process needs; its replacement only drops one reference.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattribute-warning"
    xnShutdown(nodes.context);
#pragma GCC diagnostic pop
  }
  nodes.context = nullptr;
  nodes.depthGenerator = nullptr;
  nodes.userGenerator = nullptr;
  nodes.sceneAnalyzer = nullptr;
}
