/*
 * Finds or makes the analysis that belongs to a depth node, then feeds it that node's frames. A
 * registry of weak pointers, guarded by registryMutex, leads from a node's handle to its analysis
 * without keeping it alive; the destructor takes the entry out again. update() checks the current
 * frame's map, mode and field of view before it hands the map to PeopleAnalyzer, then records the
 * frame's id, so that a second call for the same frame returns at once.
 */
#include "frame_analysis.h"

#include <cmath>
#include <map>
#include <mutex>
#include <new>

namespace crowdscope::people {
namespace {

// Larger maps than this are no depth camera's; smaller ones cannot show people.
constexpr XnUInt32 kMinSide = 16;
constexpr XnUInt32 kMaxSide = 4096;

bool isUsableMode(const XnMapOutputMode& mode) {
  return mode.nXRes >= kMinSide && mode.nYRes >= kMinSide && mode.nXRes <= kMaxSide &&
         mode.nYRes <= kMaxSide;
}

XnStatus readFieldOfView(xn::DepthGenerator& depth, FieldOfView& fov) {
  XnFieldOfView angles{};
  const XnStatus status = depth.GetFieldOfView(angles);
  if (status != XN_STATUS_OK) return status;
  // Each value is the view's full extent per unit of distance: an angle of 90 degrees gives 2 *
  // tan(45 degrees) = 2. fov is written before it is checked, so callers may use it only when the
  // status is OK.
  fov = {static_cast<float>(2.0 * std::tan(angles.fHFOV / 2.0)),
         static_cast<float>(2.0 * std::tan(angles.fVFOV / 2.0))};
  // Written as !(x > 0) rather than x <= 0 so that NaN fails too.
  if (!(fov.xToZ > 0.0f) || !(fov.yToZ > 0.0f) || !std::isfinite(fov.xToZ) ||
      !std::isfinite(fov.yToZ)) {
    return XN_STATUS_BAD_PARAM;
  }
  return XN_STATUS_OK;
}

// The frame rate is left out on purpose: a change of nFPS alone does not restart the analysis.
bool sameMode(const XnMapOutputMode& a, const XnMapOutputMode& b) {
  return a.nXRes == b.nXRes && a.nYRes == b.nYRes;
}

// The analyses alive, by depth node. Entries expire with the last node that
// uses them. Never destroyed: a program may shut OpenNI down from an exit hook
// that runs after this library's static objects are gone.
std::mutex registryMutex;
// Callers hold registryMutex for as long as they use the returned map.
std::map<XnNodeHandle, std::weak_ptr<FrameAnalysis>>& registry() {
  static auto* analyses = new std::map<XnNodeHandle, std::weak_ptr<FrameAnalysis>>;
  return *analyses;
}

}  // namespace

std::shared_ptr<FrameAnalysis> FrameAnalysis::of(xn::DepthGenerator& depth, XnStatus& status) {
  // Held until the new analysis is entered, so two threads asking for the same node get the same
  // one.
  std::lock_guard<std::mutex> lock(registryMutex);
  auto& analyses = registry();
  if (auto existing = analyses[depth.GetHandle()].lock()) {
    status = XN_STATUS_OK;
    return existing;
  }
  XnMapOutputMode mode{};
  status = depth.GetMapOutputMode(mode);
  if (status != XN_STATUS_OK) return nullptr;
  if (!isUsableMode(mode)) {
    status = XN_STATUS_BAD_PARAM;
    return nullptr;
  }
  FieldOfView fov;
  status = readFieldOfView(depth, fov);
  if (status != XN_STATUS_OK) return nullptr;
  try {
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<FrameAnalysis> analysis(new FrameAnalysis(depth, mode, fov));
    analyses[depth.GetHandle()] = analysis;
    return analysis;
  } catch (const std::bad_alloc&) {
    status = XN_STATUS_ALLOC_FAILED;
    return nullptr;
  }
}

FrameAnalysis::FrameAnalysis(xn::DepthGenerator& depth, const XnMapOutputMode& mode,
                             FieldOfView fov)
    : depth_(depth),
      mode_(mode),
      analyzer_(std::make_unique<PeopleAnalyzer>(mode.nXRes, mode.nYRes, fov)) {}

FrameAnalysis::~FrameAnalysis() {
  std::lock_guard<std::mutex> lock(registryMutex);
  auto& analyses = registry();
  auto entry = analyses.find(depth_.GetHandle());
  // Between the last owner letting go and this lock, of() may have entered a new analysis under
  // the same handle. Such an entry is not expired and must stay.
  if (entry != analyses.end() && entry->second.expired()) analyses.erase(entry);
}

bool FrameAnalysis::hasFrameAfter(XnUInt32 lastFrameId, XnUInt64& timestamp) {
  XnUInt64 pendingTimestamp = 0;
  if (depth_.IsNewDataAvailable(&pendingTimestamp)) {
    timestamp = pendingTimestamp;
    return true;
  }
  // With nothing pending, the frame the node already holds still counts if no frame has been
  // analysed or its id differs from the caller's.
  timestamp = depth_.GetTimestamp();
  return !analyzedAny_ || depth_.GetFrameID() != lastFrameId;
}

XnStatus FrameAnalysis::update() {
  const XnUInt32 frameId = depth_.GetFrameID();
  if (analyzedAny_ && frameId == frameId_) return XN_STATUS_OK;
  const XnDepthPixel* map = depth_.GetDepthMap();
  if (map == nullptr) return XN_STATUS_NULL_INPUT_PTR;
  XnMapOutputMode mode{};
  XnStatus status = depth_.GetMapOutputMode(mode);
  if (status != XN_STATUS_OK) return status;
  if (!isUsableMode(mode)) return XN_STATUS_BAD_PARAM;
  // At 640 x 480 with two-byte pixels the map must hold at least 614400 bytes; with fewer,
  // analyze() would read past its end.
  if (depth_.GetDataSize() < static_cast<XnUInt64>(mode.nXRes) * mode.nYRes * sizeof(XnDepthPixel)) {
    return XN_STATUS_INVALID_BUFFER_SIZE;
  }
  FieldOfView fov;
  status = readFieldOfView(depth_, fov);
  if (status != XN_STATUS_OK) return status;
  if (!sameMode(mode, mode_)) {
    // The depth node changed its resolution: start over at the new one.
    try {
      analyzer_ = std::make_unique<PeopleAnalyzer>(mode.nXRes, mode.nYRes, fov);
    } catch (const std::bad_alloc&) {
      return XN_STATUS_ALLOC_FAILED;
    }
  }
  const FieldOfView current = analyzer_->fieldOfView();
  // Unchanged angles give the same ratios from the same calculation, so exact comparison will do.
  if (fov.xToZ != current.xToZ || fov.yToZ != current.yToZ) analyzer_->setFieldOfView(fov);

  analyzer_->analyze(map);
  // Recorded only after the analysis, so a frame that failed a check above is tried again on the
  // next call.
  mode_ = mode;
  frameId_ = frameId;
  timestamp_ = depth_.GetTimestamp();
  analyzedAny_ = true;
  return XN_STATUS_OK;
}

}  // namespace crowdscope::people
