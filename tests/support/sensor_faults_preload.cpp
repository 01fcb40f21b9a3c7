// Loaded into a tracker with LD_PRELOAD, this makes the sensor library behave as
// a foreign or failing module may, where the project's own modules never do:
//
//   CROWDSCOPE_TEST_FLOOR_NORMAL="X Y Z"  every floor plane the scene analyzer
//       gives has this normal ("nan" and "inf" read as such)
//   CROWDSCOPE_TEST_SHUTDOWN_SECONDS=S    xnShutdown takes S seconds more, and
//       says "xnShutdown returned" on standard error when it has
#include <XnOpenNI.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" XnStatus xnGetFloor(XnNodeHandle sceneAnalyzer, XnPlane3D* plane) {
  static const auto getFloor = real<XnStatus (*)(XnNodeHandle, XnPlane3D*)>("xnGetFloor");
  const XnStatus status = getFloor(sceneAnalyzer, plane);
  const char* normal = std::getenv("CROWDSCOPE_TEST_FLOOR_NORMAL");
  if (status == XN_STATUS_OK && normal != nullptr) {
    std::sscanf(normal, "%f %f %f", &plane->vNormal.X, &plane->vNormal.Y, &plane->vNormal.Z);
  }
  return status;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
extern "C" void xnShutdown(XnContext* context) {
  static const auto shutdown = real<void (*)(XnContext*)>("xnShutdown");
  if (const char* seconds = std::getenv("CROWDSCOPE_TEST_SHUTDOWN_SECONDS")) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(seconds)));
  }
  shutdown(context);
  if (std::getenv("CROWDSCOPE_TEST_SHUTDOWN_SECONDS") != nullptr) std::fputs("xnShutdown returned\n", stderr);
}
#pragma GCC diagnostic pop
