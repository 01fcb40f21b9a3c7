// The module through the real OpenNI library, with the simulated camera in a
// private registry.
#include <XnOpenNI.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "openni_session.h"

namespace crowdscope::people {
namespace {

using evaluate::OpenNiSession;
using evaluate::SceneMetaData;

// The text starts and ends with a line break, so a test can append further top-level keys, such as
// people or faults, directly to it.
const std::string kRoom = R"(
camera: {height: 2.3, tilt: 20}
walls:
  - {from: [-4, 7], to: [4, 7], height: 3}
sensor: {model: on, seed: 3}
pacing: unpaced
)";

// One person crossing the room, from its first second on.
const std::string kOnePerson = kRoom + R"(
people:
  - {id: 1, enter: 0.5, speed: 1.0, path: [[-2.5, 3.5], [2.5, 3.5]]}
)";

// OpenNI counts time in microseconds: 500000 becomes 0.5 s.
double secondsOf(XnUInt64 timestamp) { return timestamp / 1e6; }

// Unlabelled pixels put 0 in the set too, so two users in view give three entries. The set is
// ordered, which lets a caller read the highest label from its end.
std::set<XnLabel> labelsIn(const XnSceneMetaData& scene) {
  const size_t pixels = size_t(scene.pMap->Res.X) * scene.pMap->Res.Y;
  return std::set<XnLabel>(scene.pData, scene.pData + pixels);
}

// The new-user and lost-user events of a user generator, in order.
class UserEvents {
 public:
  // The callbacks get this object's address as their cookie, so it must stay where it is while
  // registered. It also has to go before the session that owns the node, which the tests ensure by
  // declaring it after the session.
  explicit UserEvents(XnNodeHandle users) : users_(users) {
    status_ = xnRegisterUserCallbacks(users, onNew, onLost, this, &callbacks_);
  }
  ~UserEvents() {
    // Without a successful registration there is no handle to give back.
    if (status_ == XN_STATUS_OK) xnUnregisterUserCallbacks(users_, callbacks_);
  }
  XnStatus status() const { return status_; }

  std::vector<XnUserID> newUsers() const { return newUsers_; }
  std::vector<XnUserID> lostUsers() const { return lostUsers_; }

 private:
  // OpenNI takes plain C function pointers, so the handlers are static and find their object
  // through the cookie.
  static void XN_CALLBACK_TYPE onNew(XnNodeHandle, XnUserID user, void* cookie) {
    static_cast<UserEvents*>(cookie)->newUsers_.push_back(user);
  }
  static void XN_CALLBACK_TYPE onLost(XnNodeHandle, XnUserID user, void* cookie) {
    static_cast<UserEvents*>(cookie)->lostUsers_.push_back(user);
  }

  XnNodeHandle users_;
  XnCallbackHandle callbacks_ = nullptr;
  XnStatus status_;
  std::vector<XnUserID> newUsers_;
  std::vector<XnUserID> lostUsers_;
};

// A module that made a depth node of its own would read a different stream from the application's.
// One depth node in the context, needed by both the scene and the user node, shows that they share
// it.
TEST(PeopleModule, AttachesToTheContextsDepthNode) {
  OpenNiSession session(kOnePerson);
  ASSERT_EQ(session.status(), XN_STATUS_OK) << xnGetStatusString(session.status());

  XnNodeInfoList* depthNodes = nullptr;
  ASSERT_EQ(xnEnumerateExistingNodesByType(session.context(), XN_NODE_TYPE_DEPTH, &depthNodes), XN_STATUS_OK);
  int count = 0;
  for (XnNodeInfoListIterator it = xnNodeInfoListGetFirst(depthNodes); xnNodeInfoListIteratorIsValid(it);
       it = xnNodeInfoListGetNext(it)) {
    ++count;
  }
  xnNodeInfoListFree(depthNodes);
  EXPECT_EQ(count, 1);

  for (XnNodeHandle node : {session.scene(), session.users()}) {
    XnNodeInfoList* needed = xnNodeInfoGetNeededNodes(xnGetNodeInfo(node));
    XnNodeInfoListIterator first = xnNodeInfoListGetFirst(needed);
    ASSERT_TRUE(xnNodeInfoListIteratorIsValid(first));
    XnNodeHandle depth = xnNodeInfoGetRefHandle(xnNodeInfoListGetCurrent(first));
    // EXPECT, not ASSERT, so that a mismatch still reaches the release below:
    // xnNodeInfoGetRefHandle adds a reference that the caller has to give back.
    EXPECT_EQ(depth, session.depth());
    xnProductionNodeRelease(depth);
  }
}

TEST(PeopleModule, SceneAnalyzerTakesOnlyTheDepthNodesMode) {
  OpenNiSession session(kOnePerson);
  ASSERT_EQ(session.status(), XN_STATUS_OK) << xnGetStatusString(session.status());
  XnMapOutputMode mode{};
  ASSERT_EQ(xnGetMapOutputMode(session.scene(), &mode), XN_STATUS_OK);
  EXPECT_EQ(mode.nXRes, 640u);
  EXPECT_EQ(mode.nYRes, 480u);
  EXPECT_EQ(mode.nFPS, 30u);
  // Labels match depth readings pixel for pixel, so a size other than the depth node's is refused.
  const XnMapOutputMode smaller{320, 240, 30};
  EXPECT_EQ(xnSetMapOutputMode(session.scene(), &smaller), XN_STATUS_BAD_PARAM);
}

TEST(PeopleModule, AfterEachWaitBothNodesHoldTheDepthFrame) {
  OpenNiSession session(kOnePerson);
  ASSERT_EQ(session.status(), XN_STATUS_OK) << xnGetStatusString(session.status());
  SceneMetaData scene;
  bool sawUser = false;
  bool sawFloor = false;
  // At 30 frames a second, 60 frames are two seconds, and the person enters after half a second.
  for (int frame = 0; frame < 60; ++frame) {
    ASSERT_EQ(session.waitForFrame(), XN_STATUS_OK);
    const XnUInt32 depthFrame = xnGetFrameID(session.depth());
    const XnUInt64 depthTime = xnGetTimestamp(session.depth());
    // User 0 stands for all users: the map then holds everyone's labels instead of one person's.
    ASSERT_EQ(xnGetUserPixels(session.users(), 0, scene.get()), XN_STATUS_OK);
    ASSERT_EQ(scene.output().nFrameID, depthFrame);
    ASSERT_EQ(scene.output().nTimestamp, depthTime);
    ASSERT_EQ(xnGetFrameID(session.scene()), depthFrame);
    ASSERT_EQ(xnGetTimestamp(session.scene()), depthTime);
    ASSERT_EQ(scene.get()->pMap->Res.X, 640u);
    ASSERT_EQ(scene.get()->pMap->Res.Y, 480u);
    ASSERT_NE(scene.get()->pData, nullptr);
    XnPlane3D floor;
    // Once a floor has been seen, the short circuit skips further calls. One success is enough
    // here, since the first frames may come before a floor is found.
    sawFloor = sawFloor || xnGetFloor(session.scene(), &floor) == XN_STATUS_OK;
    sawUser = sawUser || labelsIn(*scene.get()).count(1) == 1;
  }
  EXPECT_TRUE(sawFloor);
  EXPECT_TRUE(sawUser);
}

TEST(PeopleModule, FloorIsUnknownWhileHiddenAndFoundAgainWhenItReturns) {
  OpenNiSession session(kRoom + R"(
faults: {floor_hidden: [{from: 1.0, to: 2.0}]}
)");
  ASSERT_EQ(session.status(), XN_STATUS_OK) << xnGetStatusString(session.status());
  XnPlane3D floor;
  ASSERT_EQ(xnGetFloor(session.scene(), nullptr), XN_STATUS_NULL_OUTPUT_PTR);
  for (int frame = 0; frame < 90; ++frame) {
    ASSERT_EQ(session.waitForFrame(), XN_STATUS_OK);
    const double t = secondsOf(xnGetTimestamp(session.depth()));
    const XnStatus status = xnGetFloor(session.scene(), &floor);
    // The checks leave out 1.0 to 1.15 s and 2.0 to 2.2 s, so the module has a few frames to
    // notice that the floor went or came back. The first 0.2 s are left out likewise.
    if ((t > 0.2 && t < 1.0) || t > 2.2) {
      ASSERT_EQ(status, XN_STATUS_OK) << "at " << t << " s";
      // Up, toward the camera, about 2.3 m below it.
      EXPECT_GT(floor.vNormal.Y, 0.9f);
      // The camera is the origin, so its height above the plane is minus the dot product of normal
      // and point. For a level camera, normal (0, 1, 0) and point (0, -2300, 0) give 2300 mm. With
      // the tilt of 20 degrees the normal's Y is about cos 20 = 0.94, hence the limit of 0.9
      // above.
      const float cameraHeight = -(floor.vNormal.X * floor.ptPoint.X + floor.vNormal.Y * floor.ptPoint.Y +
                                   floor.vNormal.Z * floor.ptPoint.Z);
      EXPECT_NEAR(cameraHeight, 2300.0f, 30.0f);
    } else if (t > 1.15 && t < 2.0) {
      ASSERT_NE(status, XN_STATUS_OK) << "at " << t << " s";
    }
  }
}

TEST(PeopleModule, UsersKeepTheirNumbersAndNewcomersTakeTheLowestFree) {
  OpenNiSession session(kRoom + R"(
people:
  - {id: 1, enter: 0.5, speed: 0.5, path: [[-2.0, 3.0], [0.5, 3.0]]}
  - {id: 2, enter: 1.0, leave: 2.0, path: [[1.5, 4.5]]}
  - {id: 3, enter: 4.0, leave: 5.0, path: [[1.5, 5.0]]}
)");
  ASSERT_EQ(session.status(), XN_STATUS_OK) << xnGetStatusString(session.status());
  UserEvents events(session.users());
  ASSERT_EQ(events.status(), XN_STATUS_OK);
  SceneMetaData scene;
  // 150 frames end at about 5 s, just as the third person leaves. That is too early for their loss
  // to be reported, so one lost-user event is expected below.
  for (int frame = 0; frame < 150; ++frame) {
    ASSERT_EQ(session.waitForFrame(), XN_STATUS_OK);
    const double t = secondsOf(xnGetTimestamp(session.depth()));
    ASSERT_EQ(xnGetUserPixels(session.users(), 0, scene.get()), XN_STATUS_OK);
    if (t > 0.7) {
      ASSERT_EQ(labelsIn(*scene.get()).count(1), 1u) << "at " << t << " s";
    }
    if (t > 4.2 && t < 5.0) {
      // The second person left at 2 s, so number 2 has had two seconds to come free before the
      // third enters at 4 s.
      ASSERT_EQ(labelsIn(*scene.get()), (std::set<XnLabel>{0, 1, 2})) << "at " << t << " s";
    }
  }
  // The first person holds number 1 throughout; the second gives up number 2,
  // which the third then takes.
  EXPECT_EQ(events.newUsers(), (std::vector<XnUserID>{1, 2, 2}));
  EXPECT_EQ(events.lostUsers(), (std::vector<XnUserID>{2}));
}

TEST(PeopleModule, SeventeenPeopleShareSixteenNumbers) {
  // Seen steeply from above, seventeen people who walk half a metre towards
  // the camera and stand a metre apart in rows that leave each one in view.
  std::string text = R"(
camera: {height: 4.0, tilt: 50}
sensor: {model: on, seed: 3}
pacing: unpaced
people:
)";
  // Each row is a distance and the places across it: 3 + 4 + 5 + 5 = 17 people. Neighbouring rows
  // are shifted by half a metre, so nobody stands straight behind the person in the next row.
  const std::vector<std::pair<float, std::vector<float>>> rows = {
      {1.8f, {-1.0f, 0.0f, 1.0f}},
      {2.7f, {-1.5f, -0.5f, 0.5f, 1.5f}},
      {3.6f, {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}},
      {4.5f, {-2.5f, -1.5f, -0.5f, 0.5f, 1.5f}}};
  int id = 0;
  for (const auto& [z, xs] : rows) {
    for (float x : xs) {
      ++id;
      // The first to arrive is the first to go.
      const std::string leave = id == 1 ? "2.0" : "9.0";
      // Each path starts half a metre farther away and ends at the row's distance. Those leaving
      // at 9 s outlast the run of 120 frames, or 4 s, so only person 1 frees a number.
      text += "  - {id: " + std::to_string(id) + ", enter: 0.3, leave: " + leave + ", path: [[" +
              std::to_string(x) + ", " + std::to_string(z + 0.5f) + "], [" + std::to_string(x) + ", " +
              std::to_string(z) + "]]}\n";
    }
  }
  ASSERT_EQ(id, 17);
  OpenNiSession session(text);
  ASSERT_EQ(session.status(), XN_STATUS_OK) << xnGetStatusString(session.status());
  UserEvents events(session.users());
  ASSERT_EQ(events.status(), XN_STATUS_OK);
  SceneMetaData scene;
  for (int frame = 0; frame < 120; ++frame) {
    ASSERT_EQ(session.waitForFrame(), XN_STATUS_OK);
    ASSERT_EQ(xnGetUserPixels(session.users(), 0, scene.get()), XN_STATUS_OK);
    const std::set<XnLabel> labels = labelsIn(*scene.get());
    // The last entry of the ordered set is the highest label in the picture.
    ASSERT_LE(*labels.rbegin(), 16);
    ASSERT_LE(xnGetNumberOfUsers(session.users()), 16);
    const double t = secondsOf(xnGetTimestamp(session.depth()));
    if (t > 0.5 && t < 2.0) {
      ASSERT_EQ(labels.size(), 17u) << "at " << t << " s";  // 16 users and 0
    }
  }
  XnUserID ids[20];
  // The count goes in as the room in the array and comes out as the number of users. Room for 20
  // would let a seventeenth user show up instead of being cut off.
  XnUInt16 count = 20;
  ASSERT_EQ(xnGetUsers(session.users(), ids, &count), XN_STATUS_OK);
  EXPECT_EQ(count, 16);
  // The seventeenth person got the first number given up.
  const std::vector<XnUserID> news = events.newUsers();
  ASSERT_EQ(news.size(), 17u);
  // The first sixteen events must carry different numbers. The seventeenth repeats one of them, so
  // it is left out of the set.
  EXPECT_EQ(std::set<XnUserID>(news.begin(), news.begin() + 16).size(), 16u);
}

TEST(PeopleModule, AnEmptyViewGivesNoFloorAndNoUsers) {
  // Nothing within the sensor's range: every reading is 0.
  OpenNiSession session("camera: {height: 2.3, tilt: 20}\nfloor: false\npacing: unpaced\n");
  ASSERT_EQ(session.status(), XN_STATUS_OK) << xnGetStatusString(session.status());
  SceneMetaData scene;
  XnPlane3D floor;
  for (int frame = 0; frame < 10; ++frame) {
    ASSERT_EQ(session.waitForFrame(), XN_STATUS_OK);
    // With no floor the call reports a status of its own, and the plane is not read.
    EXPECT_EQ(xnGetFloor(session.scene(), &floor), XN_STATUS_NO_MATCH);
    ASSERT_EQ(xnGetUserPixels(session.users(), 0, scene.get()), XN_STATUS_OK);
    EXPECT_EQ(labelsIn(*scene.get()), (std::set<XnLabel>{0}));
    EXPECT_EQ(xnGetNumberOfUsers(session.users()), 0);
  }
  XnPoint3D com;
  // User 1 does not exist here, so asking for that user by number fails, while user 0 above
  // succeeds even with nobody in view.
  EXPECT_EQ(xnGetUserCoM(session.users(), 1, &com), XN_STATUS_NO_SUCH_USER);
  EXPECT_EQ(xnGetUserPixels(session.users(), 1, scene.get()), XN_STATUS_NO_SUCH_USER);
}

// The window shuts OpenNI down from an exit hook that it registers before the
// nodes exist, so the hook runs after this module's static objects are gone.
TEST(PeopleModule, ShutsDownFromAnExitHookRegisteredBeforeTheNodes) {
  // Static storage lets the exit hook, a lambda without captures, reach the pointer.
  static OpenNiSession* session = nullptr;
  // The statement runs in a child process, so its exit does not end the test run. A crash while
  // the hook deletes the session would end the child by a signal instead of code 0, and code 2
  // marks a session that never delivered a frame.
  EXPECT_EXIT(
      {
        std::atexit([] { delete session; });
        session = new OpenNiSession(kOnePerson);
        if (session->status() != XN_STATUS_OK || session->waitForFrame() != XN_STATUS_OK) std::exit(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace crowdscope::people
