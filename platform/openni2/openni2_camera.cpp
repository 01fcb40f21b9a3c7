/*
 * Runs one OpenNI 2 depth stream as the bridge's driver. The constructor opens the device, picks a
 * video mode and fixes the sensor description, or closes again and throws. After start(), each
 * read() waits briefly for a picture and has the resampler turn it into the node's format. A
 * disconnection only sets lost_; the next read() closes the device and reports Lost, after which
 * reopen() can bring it back.
 */
#include "openni2_camera.h"

#include <XnOS.h>
#include <XnStatusCodes.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace crowdscope::openni2 {

namespace {

using depth_node::Driver;
using depth_node::kFramesPerSecond;
using depth_node::kHeight;
using depth_node::kWidth;

constexpr char kPrefix[] = "OpenNI 2 bridge: ";
// For a device that reports no optics: a Kinect-class camera's (58.1 x 45.3
// degrees) and the deepest reading of such cameras.
constexpr double kNominalHorizontalFov = 1.0144686707507438;
constexpr double kNominalVerticalFov = 0.7898094344964474;
constexpr int kNominalMaxDepth = 10000;
// Bounds each wait, so that read() comes back to look at lost_ and at a recording's silence even
// when no frame arrives.
constexpr int kReadTimeoutMilliseconds = 100;
// A recording played once that gives no frame for this long has ended, even if
// its last frame went by unseen.
constexpr auto kRecordingSilence = std::chrono::seconds(2);

// OpenNI 2 is started once for the process and never shut down: Debian's
// OpenNI 2 unloads its drivers at shutdown while threads of its USB drivers may
// still run, which crashes the process at a later wake-up.
openni::Status startOpenNi2() {
  // The static keeps the first result, so after a failed start every later camera fails too,
  // without another attempt.
  static const openni::Status status = openni::OpenNI::initialize();
  return status;
}

// OpenNI 2's last error, without its tabs and line ends.
std::string lastError() {
  std::string text = openni::OpenNI::getExtendedError();
  for (char& c : text) {
    if (c == '\t' || c == '\n') c = ' ';
  }
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "no reason given";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A path ending in .oni counts as a file even if nothing is there, so that the constructor can
// report a missing recording instead of an unknown device. The error code keeps exists() from
// throwing on text that is no usable path.
bool namesFile(const std::string& uri) {
  const std::filesystem::path path(uri);
  std::error_code ignored;
  return std::filesystem::exists(path, ignored) || path.extension() == ".oni" || path.extension() == ".ONI";
}

// How much the node wants a mode: depth in millimetres (or tenths) first,
// then 640 x 480, then 30 frames per second, then the finer unit, then size.
long modeRank(const openni::VideoMode& mode) {
  const openni::PixelFormat format = mode.getPixelFormat();
  if (format != openni::PIXEL_FORMAT_DEPTH_1_MM && format != openni::PIXEL_FORMAT_DEPTH_100_UM) return -1;
  const bool full = mode.getResolutionX() == kWidth && mode.getResolutionY() == kHeight;
  const long area = long(mode.getResolutionX()) * mode.getResolutionY();
  // Each weight exceeds all lower ones together, as the area stays far below 2 << 40. So 640 x 480
  // at 60 frames in tenths (8 << 40) beats 320 x 240 at 30 frames in millimetres (6 << 40).
  return (full ? 8L << 40 : 0) + (mode.getFps() == kFramesPerSecond ? 4L << 40 : 0) +
         (format == openni::PIXEL_FORMAT_DEPTH_1_MM ? 2L << 40 : 0) + area;
}

}  // namespace

OpenNi2Camera::OpenNi2Camera(const Settings& settings) : settings_(settings) {
  if (startOpenNi2() != openni::STATUS_OK) {
    throw CameraError(kPrefix + std::string("OpenNI 2 does not start: ") + lastError(), XN_STATUS_ERROR);
  }
  const bool file = !settings_.uri.empty() && namesFile(settings_.uri);
  if (file && !std::filesystem::exists(settings_.uri)) {
    throw CameraError(kPrefix + std::string("there is no recording '") + settings_.uri + "'",
                      XN_STATUS_OS_FILE_NOT_FOUND);
  }
  const std::string failure = open();
  if (!failure.empty()) {
    // The destructor does not run when the constructor throws, so whatever open() had acquired is
    // released here.
    close();
    if (file) {
      throw CameraError(kPrefix + std::string("'") + settings_.uri +
                            "' is not a recording OpenNI 2 can play (not a recording, or cut short): " + failure,
                        XN_STATUS_CORRUPT_FILE);
    }
    if (settings_.uri.empty()) {
      throw CameraError(kPrefix + std::string("OpenNI 2 found no depth camera (") + failure + ")",
                        XN_STATUS_DEVICE_NOT_CONNECTED);
    }
    throw CameraError(kPrefix + std::string("cannot open the device '") + settings_.uri + "': " + failure,
                      XN_STATUS_DEVICE_NOT_CONNECTED);
  }

  const int unitsPerMillimetre = stream_.getVideoMode().getPixelFormat() == openni::PIXEL_FORMAT_DEPTH_100_UM ? 10 : 1;
  sensor_.horizontalFov = stream_.getHorizontalFieldOfView();
  sensor_.verticalFov = stream_.getVerticalFieldOfView();
  // Written as a negated test so that a NaN, for which every comparison is false, also leads to
  // the nominal angles.
  if (!(sensor_.horizontalFov > 0 && sensor_.horizontalFov < M_PI && sensor_.verticalFov > 0 && sensor_.verticalFov < M_PI)) {
    std::fprintf(stderr, "%sthe device '%s' gives no field of view; taking 58.1 x 45.3 degrees\n", kPrefix, uri_.c_str());
    sensor_.horizontalFov = kNominalHorizontalFov;
    sensor_.verticalFov = kNominalVerticalFov;
  }
  // The stream gives its maximum in its own pixel unit: 100000 tenths become 10000 mm. It must
  // also fit the 16 bits of sensor_.maxDepth.
  const int maxDepth = stream_.getMaxPixelValue() / unitsPerMillimetre;
  if (maxDepth > 0 && maxDepth <= 0xffff) {
    sensor_.maxDepth = std::uint16_t(maxDepth);
  } else {
    std::fprintf(stderr, "%sthe device '%s' gives no maximum depth; taking %d mm\n", kPrefix, uri_.c_str(),
                 kNominalMaxDepth);
    sensor_.maxDepth = kNominalMaxDepth;
  }
  // Registered last, after everything that throws, so that a failed construction leaves no
  // listener behind.
  openni::OpenNI::addDeviceDisconnectedListener(this);
}

OpenNi2Camera::~OpenNi2Camera() {
  // Comes first, because the callback uses uri_ and its mutex, which are about to go.
  openni::OpenNI::removeDeviceDisconnectedListener(this);
  close();
}

// A failure may leave the device or the stream open; both callers then call close().
std::string OpenNi2Camera::open() {
  const char* uri = settings_.uri.empty() ? openni::ANY_DEVICE : settings_.uri.c_str();
  if (device_.open(uri) != openni::STATUS_OK) return lastError();
  if (!device_.hasSensor(openni::SENSOR_DEPTH)) return "the device has no depth sensor";
  if (stream_.create(device_, openni::SENSOR_DEPTH) != openni::STATUS_OK) return lastError();

  const openni::Array<openni::VideoMode>& modes = stream_.getSensorInfo().getSupportedVideoModes();
  int best = -1;
  for (int i = 0; i < modes.getSize(); ++i) {
    // Modes of rank -1 never become best, and of equal ranks the first one stays.
    if (modeRank(modes[i]) >= 0 && (best < 0 || modeRank(modes[i]) > modeRank(modes[best]))) best = i;
  }
  if (best < 0) return "the device gives no depth in millimetres";
  const openni::VideoMode current = stream_.getVideoMode();
  const openni::VideoMode& wanted = modes[best];
  const bool isCurrent = current.getResolutionX() == wanted.getResolutionX() &&
                         current.getResolutionY() == wanted.getResolutionY() && current.getFps() == wanted.getFps() &&
                         current.getPixelFormat() == wanted.getPixelFormat();
  if (!isCurrent && stream_.setVideoMode(wanted) != openni::STATUS_OK) return lastError();
  if (stream_.isPropertySupported(openni::STREAM_PROPERTY_MIRRORING)) stream_.setMirroringEnabled(false);
  // Built anew at each opening, since a returning device may end up in another mode.
  resampler_ = std::make_unique<DepthResampler>(wanted.getResolutionX(), wanted.getResolutionY(),
                                                wanted.getPixelFormat() == openni::PIXEL_FORMAT_DEPTH_100_UM ? 10 : 1);

  {
    std::lock_guard<std::mutex> lock(uriMutex_);
    uri_ = device_.getDeviceInfo().getUri();
  }
  recording_ = device_.isFile();
  if (recording_) {
    openni::PlaybackControl* playback = device_.getPlaybackControl();
    playback->setRepeatEnabled(settings_.repeat);
    // In manual speed the player reads the next frame when it is asked for one.
    playback->setSpeed(settings_.paced ? 1.0f : -1.0f);
    recordingFrames_ = playback->getNumberOfFrames(stream_);
  }
  lastIndex_ = 0;
  return "";
}

// The stream goes before the device it was created on. The validity checks let this run after an
// open() that stopped halfway, or a second time.
void OpenNi2Camera::close() {
  if (stream_.isValid()) {
    stream_.stop();
    stream_.destroy();
  }
  if (device_.isValid()) device_.close();
}

bool OpenNi2Camera::start() {
  // Time spent stopped must not count as a recording's silence.
  waitingSince_.reset();
  return !lost_ && stream_.start() == openni::STATUS_OK;
}

void OpenNi2Camera::stop() {
  if (stream_.isValid()) stream_.stop();
}

Driver::Read OpenNi2Camera::read(depth_node::DriverFrame& frame) {
  // The device is closed here and not in the callback. lost_ stays set until reopen() succeeds, so
  // start() refuses until then.
  if (lost_) {
    std::fprintf(stderr, "%sthe device '%s' is gone; it is opened again when it returns\n", kPrefix, uri_.c_str());
    close();
    return Read::Lost;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!waitingSince_) waitingSince_ = now;
  // With 300 frames the recording is over once index 300 was delivered. Without a usable count
  // only the silence tells, and that needs a first frame, so a slow beginning is not taken for the
  // end.
  const bool lastShown = recordingFrames_ > 0 && lastIndex_ >= recordingFrames_;
  const bool atEnd = lastShown || (lastIndex_ > 0 && now - *waitingSince_ > kRecordingSilence);
  if (recording_ && !settings_.repeat && atEnd) {
    std::fprintf(stderr, "%sthe recording '%s' has ended\n", kPrefix, uri_.c_str());
    // At the end of a file that is not repeated, OpenNI 2's player spins a
    // core for as long as a stream runs; stopped, it looks in every 10 ms.
    stream_.stop();
    return Read::Ended;
  }
  openni::VideoStream* streams[] = {&stream_};
  int ready = -1;
  if (openni::OpenNI::waitForAnyStream(streams, 1, &ready, kReadTimeoutMilliseconds) != openni::STATUS_OK) {
    return Read::Nothing;
  }
  openni::VideoFrameRef picture;
  if (stream_.readFrame(&picture) != openni::STATUS_OK || !picture.isValid()) return Read::Nothing;
  // Taken before the conversion, so that its duration does not shift the arrival time.
  frame.arrival = std::chrono::steady_clock::now();
  // The resampler's columns and rows hold for one picture size; with a smaller picture they would
  // point outside its data.
  if (picture.getWidth() != resampler_->width() || picture.getHeight() != resampler_->height()) return Read::Nothing;
  resampler_->convert(static_cast<const std::uint16_t*>(picture.getData()), picture.getStrideInBytes(),
                      frame.depth.data());
  frame.id = std::uint32_t(picture.getFrameIndex());
  frame.timestamp = picture.getTimestamp();
  lastIndex_ = picture.getFrameIndex();
  waitingSince_.reset();
  return Read::Frame;
}

bool OpenNi2Camera::reopen() {
  // The stream is started here as well, so after true the caller can go on with read(). A failure
  // closes everything, and the next attempt begins afresh.
  if (open().empty() && stream_.start() == openni::STATUS_OK) {
    lost_ = false;
    std::fprintf(stderr, "%sthe device '%s' is back\n", kPrefix, uri_.c_str());
    return true;
  }
  close();
  return false;
}

void OpenNi2Camera::onDeviceDisconnected(const openni::DeviceInfo* device) {
  std::lock_guard<std::mutex> lock(uriMutex_);
  // The listener hears of other devices too, hence the comparison of URIs.
  if (device != nullptr && uri_ == device->getUri()) lost_ = true;
}

}  // namespace crowdscope::openni2
