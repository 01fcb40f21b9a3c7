// An OpenNI 2 device (a camera, or a recording on OpenNI 2's file driver) as
// the bridge's driver: its depth stream in a mode the node can show, its
// field of view and maximum depth, and its disappearance and return.
#pragma once

#include <OpenNI.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "depth_node/driver_source.h"
#include "depth_resampler.h"
#include "settings.h"

namespace crowdscope::openni2 {

// Why the device cannot be used, in one line, with the OpenNI 1.x status
// that the node's creation fails with.
class CameraError : public std::runtime_error {
 public:
  CameraError(const std::string& what, std::uint32_t status) : std::runtime_error(what), status_(status) {}
  std::uint32_t status() const { return status_; }

 private:
  std::uint32_t status_;
};

class OpenNi2Camera : public depth_node::Driver, private openni::OpenNI::DeviceDisconnectedListener {
 public:
  // Opens the device of the settings; throws CameraError.
  explicit OpenNi2Camera(const Settings& settings);
  ~OpenNi2Camera() override;

  depth_node::SensorDescription sensor() const { return sensor_; }

  bool start() override;
  void stop() override;
  Read read(depth_node::DriverFrame& frame) override;
  bool reopen() override;

 private:
  // Opens the device and its depth stream; an empty text on success, else what failed.
  std::string open();
  void close();
  void onDeviceDisconnected(const openni::DeviceInfo* device) override;

  const Settings settings_;
  std::mutex uriMutex_;  // uri_ is read on OpenNI 2's thread too
  std::string uri_;      // of the opened device
  openni::Device device_;
  openni::VideoStream stream_;
  std::unique_ptr<DepthResampler> resampler_;
  depth_node::SensorDescription sensor_{};
  bool recording_ = false;
  int recordingFrames_ = 0;
  int lastIndex_ = 0;
  // Since when read() has waited for the next frame (not while the last one
  // waited to be taken).
  std::optional<std::chrono::steady_clock::time_point> waitingSince_;
  std::atomic<bool> lost_{false};
};

}  // namespace crowdscope::openni2
