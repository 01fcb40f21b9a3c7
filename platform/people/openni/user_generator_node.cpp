/*
 * Reports the tracker's users through OpenNI's user interface and turns its per-frame lists into
 * events. The queries read the shared analysis directly, and those about one user go through
 * findUser(), which maps a user number to its tracker slot. tookFrame() raises the events, to
 * handlers registered singly or, for new and lost users, as a pair behind one handle. The only
 * pixels kept here are the filtered labels of a single user.
 */
#include "user_generator_node.h"

#include <algorithm>
#include <new>
#include <utility>

namespace crowdscope::people {
namespace {

// A pair of registrations behind the one handle of RegisterUserCallbacks.
struct UserCallbackPair {
  // Null means that side was not registered; UnregisterUserCallbacks relies on this.
  XnCallbackHandle newUser = nullptr;
  XnCallbackHandle lostUser = nullptr;
};

}  // namespace

UserGeneratorNode::UserGeneratorNode(std::shared_ptr<FrameAnalysis> analysis)
    : AttachedGenerator(std::move(analysis)) {}

void UserGeneratorNode::tookFrame() {
  const UserTracker& tracker = analysis().analyzer().tracker();
  // Handlers hear of one frame's changes in this fixed order: new, exited, re-entered, lost.
  raise(newUser_, tracker.newUsers());
  raise(userExit_, tracker.exitedUsers());
  raise(userReEnter_, tracker.reenteredUsers());
  raise(lostUser_, tracker.lostUsers());
}

void UserGeneratorNode::raise(UserEvent& event, const UserIdList& ids) {
  for (int i = 0; i < ids.count; ++i) event.Raise(ids.ids[i]);
}

const TrackedUser* UserGeneratorNode::findUser(XnUserID user) const {
  // User n sits in slot n - 1, so user 1 is users()[0]. Number 0 must be turned away before the
  // subtraction, which would wrap round in an unsigned type.
  if (user < 1 || user > kMaxUsers) return nullptr;
  const TrackedUser& tracked = analysis().analyzer().tracker().users()[user - 1];
  // A slot in range may be unused; callers see that as no such user.
  return tracked.active ? &tracked : nullptr;
}

XnUInt16 UserGeneratorNode::GetNumberOfUsers() {
  const auto& users = analysis().analyzer().tracker().users();
  return static_cast<XnUInt16>(
      std::count_if(users.begin(), users.end(), [](const TrackedUser& u) { return u.active; }));
}

// Fills as many ids as the caller has room for, in increasing order; count
// becomes the number written.
XnStatus UserGeneratorNode::GetUsers(XnUserID* users, XnUInt16& count) {
  if (users == nullptr) return XN_STATUS_NULL_OUTPUT_PTR;
  XnUInt16 written = 0;
  // With users 2, 5 and 7 active and room for two, this writes 2 and 5 and count stays 2. With no
  // room it writes nothing and still succeeds.
  for (XnUserID id = 1; id <= kMaxUsers && written < count; ++id) {
    if (findUser(id) != nullptr) users[written++] = id;
  }
  count = written;
  return XN_STATUS_OK;
}

// The centre of mass of the user's pixels in the last frame that showed them.
XnStatus UserGeneratorNode::GetCoM(XnUserID user, XnPoint3D& com) {
  const TrackedUser* tracked = findUser(user);
  if (tracked == nullptr) return XN_STATUS_NO_SUCH_USER;
  com = {tracked->centerOfMass.x, tracked->centerOfMass.y, tracked->centerOfMass.z};
  return XN_STATUS_OK;
}

// Fills in the caller's metadata and points it at a label map. User 0 stands for everybody and
// gets the analyzer's own labels; another number gets a filtered copy in singleUserLabels_, which
// the next request for a single user overwrites.
XnStatus UserGeneratorNode::GetUserPixels(XnUserID user, XnSceneMetaData* scene) {
  // The caller supplies the nested map and output structures; they are checked before anything is
  // written.
  if (scene == nullptr || scene->pMap == nullptr || scene->pMap->pOutput == nullptr) {
    return XN_STATUS_NULL_OUTPUT_PTR;
  }
  const PeopleAnalyzer& analyzer = analysis().analyzer();
  const size_t pixels = static_cast<size_t>(analyzer.width()) * analyzer.height();
  const XnLabel* labels = analyzer.labels();
  if (user != 0) {
    if (findUser(user) == nullptr) return XN_STATUS_NO_SUCH_USER;
    try {
      // Sized at each call because the analyzer's resolution can change between frames.
      singleUserLabels_.resize(pixels);
    } catch (const std::bad_alloc&) {
      return XN_STATUS_ALLOC_FAILED;
    }
    // For user 2, the labels 0 1 2 2 become 0 0 2 2.
    std::transform(labels, labels + pixels, singleUserLabels_.begin(),
                   [user](XnLabel label) { return label == user ? label : XnLabel(0); });
    labels = singleUserLabels_.data();
  }
  XnMapMetaData& map = *scene->pMap;
  // Res equals FullRes and the offset is zero: the map covers the full image, uncropped.
  map.Res.X = map.FullRes.X = analyzer.width();
  map.Res.Y = map.FullRes.Y = analyzer.height();
  map.Offset.X = map.Offset.Y = 0;
  map.PixelFormat = XN_PIXEL_FORMAT_GRAYSCALE_16_BIT;
  map.nFPS = analysis().mode().nFPS;
  map.pOutput->nTimestamp = GetTimestamp();
  map.pOutput->nFrameID = GetFrameID();
  map.pOutput->nDataSize = static_cast<XnUInt32>(pixels * sizeof(XnLabel));
  map.pOutput->bIsNew = isCurrent();
  // Only the pointer is handed over, so the labels stay owned by this node or the analyzer.
  scene->pData = labels;
  return XN_STATUS_OK;
}

XnStatus UserGeneratorNode::RegisterUserCallbacks(XnModuleUserHandler newUser,
                                                  XnModuleUserHandler lostUser, void* cookie,
                                                  XnCallbackHandle& callback) {
  auto* pair = new (std::nothrow) UserCallbackPair;
  if (pair == nullptr) return XN_STATUS_ALLOC_FAILED;
  XnStatus status = XN_STATUS_OK;
  // Either handler may be null; its half of the pair then stays null.
  if (newUser != nullptr) status = newUser_.Register(newUser, cookie, pair->newUser);
  if (status == XN_STATUS_OK && lostUser != nullptr) {
    status = lostUser_.Register(lostUser, cookie, pair->lostUser);
  }
  if (status != XN_STATUS_OK) {
    // Undoes a registration that succeeded before the other failed, and frees the pair. The
    // caller's callback is set only on success.
    UnregisterUserCallbacks(pair);
    return status;
  }
  callback = pair;
  return XN_STATUS_OK;
}

void UserGeneratorNode::UnregisterUserCallbacks(XnCallbackHandle callback) {
  auto* pair = static_cast<UserCallbackPair*>(callback);
  if (pair == nullptr) return;
  if (pair->newUser != nullptr) newUser_.Unregister(pair->newUser);
  if (pair->lostUser != nullptr) lostUser_.Unregister(pair->lostUser);
  // The handle dies here, so it can be used for unregistering only once.
  delete pair;
}

XnStatus UserGeneratorNode::RegisterToUserExit(XnModuleUserHandler handler, void* cookie,
                                               XnCallbackHandle& callback) {
  return userExit_.Register(handler, cookie, callback);
}

void UserGeneratorNode::UnregisterFromUserExit(XnCallbackHandle callback) {
  userExit_.Unregister(callback);
}

XnStatus UserGeneratorNode::RegisterToUserReEnter(XnModuleUserHandler handler, void* cookie,
                                                  XnCallbackHandle& callback) {
  return userReEnter_.Register(handler, cookie, callback);
}

void UserGeneratorNode::UnregisterFromUserReEnter(XnCallbackHandle callback) {
  userReEnter_.Unregister(callback);
}

}  // namespace crowdscope::people
