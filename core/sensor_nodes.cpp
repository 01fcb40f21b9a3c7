#include "core/sensor_nodes.h"

#include "core/creation_report.h"
#include "core/status.h"
#include "core/user_data.h"

#include <cstdio>
#include <string>

namespace {

using CreateNode = XnStatus (*)(XnContext*, XnNodeHandle*, XnNodeQuery*, XnEnumerationErrors*);

// Creates a node with no query: OpenNI chooses the module. Should none give
// one, the FAILURE line is followed by what OpenNI tried and what to check.
void create_node(XnContext* context, CreateNode create, XnProductionNodeType type, const char* step,
                 XnNodeHandle* node) {
  XnEnumerationErrors* errors = nullptr;
  xnEnumerationErrorsAllocate(&errors);
  const XnStatus status = create(context, node, nullptr, errors);
  if (status != XN_STATUS_OK) fail_on_status(status, step, creation_report(type, status, errors).c_str());
  xnEnumerationErrorsFree(errors);
}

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
  create_node(nodes.context, xnCreateDepthGenerator, XN_NODE_TYPE_DEPTH, "create depth generator",
              &nodes.depthGenerator);
  XnMapOutputMode depthMode = full_frame_mode();
  fail_on_status(xnSetMapOutputMode(nodes.depthGenerator, &depthMode), "config depth generator");
  create_node(nodes.context, xnCreateSceneAnalyzer, XN_NODE_TYPE_SCENE, "create scene analyzer",
              &nodes.sceneAnalyzer);
  XnMapOutputMode sceneMode = full_frame_mode();
  fail_on_status(xnSetMapOutputMode(nodes.sceneAnalyzer, &sceneMode), "config scene analyzer");
  create_node(nodes.context, xnCreateUserGenerator, XN_NODE_TYPE_USER, "create user generator",
              &nodes.userGenerator);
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
