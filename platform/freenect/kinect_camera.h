// A Kinect for Xbox 360 (models 1414 and 1473) through libfreenect, as the
// bridge's driver: its depth stream in millimetres, its field of view, and its
// disappearance and return. Under libfreenect's replay library (fakenect) it
// plays a recording instead; the end of the recording looks like an unplugged
// Kinect.
#pragma once

#include <libfreenect.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "depth_node/driver_source.h"
#include "kinect_depth.h"

namespace crowdscope::freenect {

// Why the Kinect cannot be used, in one line, with the OpenNI 1.x status that
// the node's creation fails with.
class CameraError : public std::runtime_error {
 public:
  CameraError(const std::string& what, std::uint32_t status) : std::runtime_error(what), status_(status) {}
  std::uint32_t status() const { return status_; }

 private:
  std::uint32_t status_;
};

class KinectCamera : public depth_node::Driver {
 public:
  KinectCamera();  // opens the first Kinect; throws CameraError
  // Whether libfreenect sees a Kinect, without opening it.
  static bool attached();
  ~KinectCamera() override;

  depth_node::SensorDescription sensor() const;

  bool start() override;
  void stop() override;
  Read read(depth_node::DriverFrame& frame) override;
  bool reopen() override;

 private:
  // Opens the first Kinect's camera; an empty text on success, else what failed.
  std::string open();
  void close();
  static void onDepth(freenect_device* device, void* raw, std::uint32_t ticks);

  freenect_context* context_ = nullptr;
  freenect_device* device_ = nullptr;
  KinectDepth depth_{KinectOptics::nominal()};
  bool streaming_ = false;

  // Filled by onDepth while read() processes libfreenect's events.
  depth_node::DriverFrame* target_ = nullptr;
  bool delivered_ = false;
  bool sawFrame_ = false;  // since the device was opened
  std::uint32_t frames_ = 0;
  std::uint32_t lastTicks_ = 0;
  std::uint64_t ticks_ = 0;  // the device's clock since it was opened, unwrapped
};

}  // namespace crowdscope::freenect
