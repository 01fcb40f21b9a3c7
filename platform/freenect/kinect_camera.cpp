/*
 * Reads a Kinect's depth through libfreenect and hands it over as a Driver. libfreenect delivers
 * frames by callback while its events are processed, so read() points target_ at the caller's
 * frame, processes events for up to 100 ms, and learns from delivered_ whether onDepth() filled
 * it. An error from libfreenect closes everything, and reopen() builds context, device and stream
 * anew.
 */
#include "kinect_camera.h"

#include <XnStatusCodes.h>
#include <dlfcn.h>
#include <libfreenect_registration.h>

#include <cstdio>

namespace crowdscope::freenect {

namespace {

using depth_node::Driver;

constexpr char kPrefix[] = "libfreenect bridge: ";
// The Kinect stamps its frames with a 60 MHz clock.
constexpr std::uint64_t kTicksPerMicrosecond = 60;

// The device's own calibration through libfreenect's registration, looked up
// at run time: the replay library has none, and then the nominal optics stand.
KinectDepth calibrationOf(freenect_device* device) {
  using Copy = freenect_registration (*)(freenect_device*);
  using Destroy = int (*)(freenect_registration*);
  // RTLD_NOLOAD only finds a library that the process has loaded already. That earlier load keeps
  // it in memory, so the two function pointers outlive the dlclose below.
  void* library = dlopen("libfreenect.so.0.5", RTLD_LAZY | RTLD_NOLOAD);
  const auto copy = library ? reinterpret_cast<Copy>(dlsym(library, "freenect_copy_registration")) : nullptr;
  const auto destroy = library ? reinterpret_cast<Destroy>(dlsym(library, "freenect_destroy_registration")) : nullptr;
  if (library) dlclose(library);
  if (copy == nullptr || destroy == nullptr) return KinectDepth(KinectOptics::nominal());
  freenect_registration registration = copy(device);
  const freenect_zero_plane_info& plane = registration.zero_plane_info;
  KinectOptics optics = KinectOptics::nominal();
  // Zero or negative values would give no usable focal length, so the nominal optics stay. As an
  // example, a distance of 120 and a pixel size of 0.1042 give 120 / 0.2084, about 575.8 pixels.
  // The factor 10 on the baseline turns centimetres into millimetres.
  if (plane.reference_distance > 0 && plane.reference_pixel_size > 0) {
    // The reference pixel is one of the sensor's 1280 columns, two of the picture's.
    optics.focalPixels = plane.reference_distance / (2.0 * plane.reference_pixel_size);
    optics.baselineMm = plane.dcmos_emitter_dist * 10.0;
  }
  KinectDepth depth = registration.raw_to_mm_shift ? KinectDepth(optics, registration.raw_to_mm_shift) : KinectDepth(optics);
  destroy(&registration);
  return depth;
}

}  // namespace

KinectCamera::KinectCamera() {
  const std::string failure = open();
  if (!failure.empty()) {
    // A constructor that throws gets no destructor call, so whatever open() had acquired is
    // released here.
    close();
    throw CameraError(kPrefix + failure, XN_STATUS_DEVICE_NOT_CONNECTED);
  }
}

KinectCamera::~KinectCamera() { close(); }

// Uses a context of its own and only counts devices, so no Kinect is opened by asking.
bool KinectCamera::attached() {
  freenect_context* context = nullptr;
  if (freenect_init(&context, nullptr) < 0) return false;
  freenect_set_log_level(context, FREENECT_LOG_FATAL);
  freenect_select_subdevices(context, FREENECT_DEVICE_CAMERA);
  const bool found = freenect_num_devices(context) > 0;
  freenect_shutdown(context);
  return found;
}

depth_node::SensorDescription KinectCamera::sensor() const {
  return {kMaxDepth, depth_.optics().horizontalFov(), depth_.optics().verticalFov()};
}

std::string KinectCamera::open() {
  if (freenect_init(&context_, nullptr) < 0) {
    // Null tells close() that there is nothing to shut down; device_ is treated the same way
    // below.
    context_ = nullptr;
    return "libfreenect does not start (no USB access?)";
  }
  freenect_set_log_level(context_, FREENECT_LOG_FATAL);
  freenect_select_subdevices(context_, FREENECT_DEVICE_CAMERA);
  if (freenect_num_devices(context_) < 1) return "libfreenect found no Kinect";
  if (freenect_open_device(context_, &device_, 0) < 0) {
    device_ = nullptr;
    return "libfreenect cannot open the Kinect (is another program using it, or are USB rights missing?)";
  }
  const freenect_frame_mode mode = freenect_find_depth_mode(FREENECT_RESOLUTION_MEDIUM, FREENECT_DEPTH_11BIT);
  if (!mode.is_valid || freenect_set_depth_mode(device_, mode) < 0) return "the Kinect refuses 640 x 480 depth";
  freenect_set_user(device_, this);
  freenect_set_depth_callback(device_, &KinectCamera::onDepth);
  depth_ = calibrationOf(device_);
  // The first frame after opening takes its ticks as they come, not as a step from the previous
  // connection's. frames_ runs on, and FrameClock evens out a timestamp that has fallen.
  sawFrame_ = false;
  return "";
}

void KinectCamera::close() {
  if (device_ != nullptr) {
    if (streaming_) freenect_stop_depth(device_);
    freenect_close_device(device_);
  }
  if (context_ != nullptr) freenect_shutdown(context_);
  device_ = nullptr;
  context_ = nullptr;
  streaming_ = false;
}

bool KinectCamera::start() {
  if (device_ == nullptr) return false;
  // A stream already running is not started twice, which matters after reopen(), as that has
  // started it.
  streaming_ = streaming_ || freenect_start_depth(device_) >= 0;
  return streaming_;
}

void KinectCamera::stop() {
  if (device_ != nullptr && streaming_) freenect_stop_depth(device_);
  streaming_ = false;
}

Driver::Read KinectCamera::read(depth_node::DriverFrame& frame) {
  target_ = &frame;
  delivered_ = false;
  timeval timeout{0, 100000};
  const int processed = freenect_process_events_timeout(context_, &timeout);
  target_ = nullptr;
  // Checked before the error: a frame that arrived is handed over even if processing failed.
  if (delivered_) return Read::Frame;
  if (processed >= 0) return Read::Nothing;
  // sawFrame_ is false until a frame has come since opening, so failed attempts to reopen do not
  // repeat the message.
  if (sawFrame_) std::fprintf(stderr, "%sthe Kinect is gone; it is opened again when it returns\n", kPrefix);
  close();
  return Read::Lost;
}

bool KinectCamera::reopen() {
  if (open().empty() && start()) {
    // The replay library opens a recording that has ended: only a frame says the Kinect is back.
    depth_node::DriverFrame probe;
    // Ten reads of at most 100 ms give the Kinect about a second to send something. The probe's
    // frame is dropped, though it counts in frames_. A Lost needs no close(), as read() has done
    // it.
    for (int attempt = 0; attempt < 10; ++attempt) {
      const Read result = read(probe);
      if (result == Read::Lost) return false;
      if (result == Read::Frame) {
        std::fprintf(stderr, "%sthe Kinect is back\n", kPrefix);
        return true;
      }
    }
  }
  close();
  return false;
}

void KinectCamera::onDepth(freenect_device* device, void* raw, std::uint32_t ticks) {
  const auto arrival = std::chrono::steady_clock::now();
  auto* camera = static_cast<KinectCamera*>(freenect_get_user(device));
  // Outside read() there is no frame to write to, so the depths are ignored.
  if (camera == nullptr || camera->target_ == nullptr) return;
  // The 32-bit clock wraps every 71 s; its steps are counted on.
  camera->ticks_ = camera->sawFrame_ ? camera->ticks_ + std::uint32_t(ticks - camera->lastTicks_) : ticks;
  // The next step is counted from here. After 4294967290, ticks of 10 give an unsigned difference
  // of 16, so ticks_ rises through the wrap.
  camera->lastTicks_ = ticks;
  camera->sawFrame_ = true;
  ++camera->frames_;
  depth_node::DriverFrame& frame = *camera->target_;
  camera->depth_.convert(raw, frame.depth.data(), depth_node::kPixels);
  frame.id = camera->frames_;
  // 2000000 ticks make 33333 microseconds, the fraction cut off.
  frame.timestamp = camera->ticks_ / kTicksPerMicrosecond;
  frame.arrival = arrival;
  camera->delivered_ = true;
}

}  // namespace crowdscope::freenect
