// The Kinect's depth in millimetres from its raw 11-bit readings.
//
// The Kinect triangulates: a raw reading r counts eighths of a pixel down from
// the reading of a surface at infinity, rawAtInfinity, so that
//   depth = 8 x focal length x baseline / (rawAtInfinity - r).
// 2047 is no reading. A device gives its own table through libfreenect's
// registration; a recording played by libfreenect's replay library (fakenect)
// carries none, and takes the nominal one.
#pragma once

#include <array>
#include <cstdint>

namespace crowdscope::freenect {

constexpr std::uint16_t kNoRawReading = 2047;
constexpr std::uint16_t kMaxDepth = 10000;  // mm, the deepest reading libfreenect gives

struct KinectOptics {
  double focalPixels;  // at 640 x 480
  double baselineMm;   // between the infrared projector and camera
  double rawAtInfinity;

  // A Kinect for Xbox 360 as built: a 58.1 x 45.3 degree field of view and a
  // 75 mm baseline.
  static KinectOptics nominal() { return {575.8156, 75.0, 1090.0}; }

  double horizontalFov() const;
  double verticalFov() const;
};

class KinectDepth {
 public:
  explicit KinectDepth(const KinectOptics& optics);
  // A device's own table: millimetres for each raw reading (0..2047).
  KinectDepth(const KinectOptics& optics, const std::uint16_t* millimetresOfRaw);

  const KinectOptics& optics() const { return optics_; }
  std::uint16_t millimetres(std::uint16_t raw) const { return table_[raw & 2047]; }
  // raw: 16-bit readings in the machine's byte order, at any address (the
  // replay library hands them over right after a file's header, unaligned).
  void convert(const void* raw, std::uint16_t* millimetres, int pixels) const;

  // The raw reading of a depth by the optics' model (none for 0);
  // for making recordings in the Kinect's format from millimetres.
  std::uint16_t raw(std::uint16_t millimetres) const;

 private:
  KinectOptics optics_;
  std::array<std::uint16_t, 2048> table_{};
};

}  // namespace crowdscope::freenect
