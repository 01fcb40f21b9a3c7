/*
 * Drives UserTracker::user_pass with hand-painted maps and checks which messages come out, in
 * which order, and what the user slots hold afterwards. TestFrame supplies the maps, floor_known
 * the floor, FakeProjector the real-world points, and RecordingTarget notes what is sent. One
 * tracker has to live across the frames of a test, because births and deaths come from comparing a
 * frame with the presence left by the one before; clear_presence comes before the first frame. The
 * last test looks at the per-pixel callback instead of the messages.
 */
#include "core/user_tracking.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A label map and a depth map of one frame, painted with rectangles.
struct TestFrame {
  std::vector<XnLabel> labels = std::vector<XnLabel>(kMapPixels, 0);
  std::vector<XnDepthPixel> depth = std::vector<XnDepthPixel>(kMapPixels, 2000);

  // Both corners are inclusive, so paint(1, 10, 10, 50, 90) covers 41 x 81 pixels. A later
  // rectangle overwrites the label and depth of an earlier one. When chained on a temporary, the
  // returned reference must be copied or used before the full expression ends.
  TestFrame& paint(XnLabel label, int left, int top, int right, int bottom,
                   XnDepthPixel pixelDepth = 2000) {
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) {
        labels[row * kMapWidth + column] = label;
        depth[row * kMapWidth + column] = pixelDepth;
      }
    }
    return *this;
  }
  // The result only points into the two vectors, so the frame must outlive the user_pass call that
  // reads it.
  FrameMaps maps() const { return FrameMaps{depth.data(), labels.data()}; }
};

// Writes down every message as "<address> <id>".
class RecordingTarget : public MessageTarget {
 public:
  void send_event(const char* address, int id) override {
    messages.push_back(std::string(address) + " " + std::to_string(id));
  }
  void send_track(const TrackArguments& track) override {
    messages.push_back("/track " + std::to_string(track.id));
    tracks.push_back(track);
  }
  std::vector<std::string> messages;
  std::vector<TrackArguments> tracks;
};

// Real-world point = the projective point, or a fixed answer; can fail for one
// centroid column.
class FakeProjector : public Projector {
 public:
  // The question is noted before a failure is decided, so asked also holds the failed calls. X is
  // truncated for the comparison: a centroid column of 30.7 would match failForColumn 30.
  bool to_real_world(const XnVector3D& projective, XnVector3D* out) const override {
    asked.push_back(projective);
    if (failForColumn >= 0 && static_cast<int>(projective.X) == failForColumn) return false;
    *out = fixedAnswer ? answer : projective;
    return true;
  }
  mutable std::vector<XnVector3D> asked;
  int failForColumn = -1;
  bool fixedAnswer = false;
  XnVector3D answer{};
};

// The floor is the level plane Y = -1000, and floorOrigin is the sensor origin (0, 0, 0) dropped
// onto it. The plane is filled in even when known is false, so floorAvailable alone tells the two
// states apart.
FrameState floor_known(bool known) {
  FrameState state;
  state.floorAvailable = known;
  state.floorPlane = XnPlane3D{{0, 1, 0}, {0, -1000, 0}};
  state.floorOrigin = XnVector3D{0, -1000, 0};
  return state;
}

struct Step {
  TestFrame frame;
  bool floor;
  std::vector<std::string> expected;
};

struct PassCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<bool> presentAtEnd;  // slots 0, 1, 2
};

class UserPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(UserPass, SendsEachFramesMessagesInSlotOrder) {
  UserTracker tracker;
  tracker.clear_presence();
  FakeProjector projector;
  int frameNumber = 0;
  for (const Step& step : GetParam().steps) {
    // A fresh target per frame keeps the messages of earlier frames out of the comparison, while
    // the tracker carries its slots over.
    RecordingTarget target;
    tracker.user_pass(step.frame.maps(), floor_known(step.floor), projector, &target,
                      [](int, XnLabel) {});
    EXPECT_EQ(target.messages, step.expected) << "frame " << frameNumber;
    ++frameNumber;
  }
  for (size_t slot = 0; slot < GetParam().presentAtEnd.size(); ++slot) {
    EXPECT_EQ(tracker.users[slot].present, GetParam().presentAtEnd[slot]) << "slot " << slot;
  }
}

const TestFrame kEmpty;
const TestFrame kUser1 = TestFrame().paint(1, 10, 10, 50, 90);
const TestFrame kUsers13 = TestFrame().paint(1, 10, 10, 50, 90).paint(3, 400, 100, 450, 300);
const TestFrame kUsers23 = TestFrame().paint(2, 200, 10, 250, 90).paint(3, 400, 100, 450, 300);
// No pixel is left with a label from 1 to 16: 17 and 65535 together cover the whole map, and label
// 0 then overwrites rows 50 to 60.
const TestFrame kIgnoredLabels =
    TestFrame().paint(17, 0, 0, 639, 100).paint(65535, 0, 101, 639, 479).paint(0, 0, 50, 639, 60);

// A slot is the label minus one, so {false, true, true} means that users 2 and 3 are present. The
// three arrival messages need no floor but a track does, which is why a user who arrived without
// one gets only "/track 1" when the floor returns.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserPass,
    ::testing::Values(
        PassCase{"ArrivalWithFloor",
                 {{kUser1, true, {"/birth 1", "/randinit 1", "/start 1", "/track 1"}}},
                 {true, false, false}},
        PassCase{"ArrivalWithoutFloorThenFloorReturns",
                 {{kUser1, false, {"/birth 1", "/randinit 1", "/start 1"}},
                  {kUser1, true, {"/track 1"}}},
                 {true, false, false}},
        PassCase{"StayWithoutFloorSendsNothing",
                 {{kUser1, true, {"/birth 1", "/randinit 1", "/start 1", "/track 1"}},
                  {kUser1, false, {}}},
                 {true, false, false}},
        PassCase{"Departure",
                 {{kUser1, true, {"/birth 1", "/randinit 1", "/start 1", "/track 1"}},
                  {kEmpty, true, {"/death 1"}},
                  {kEmpty, true, {}}},
                 {false, false, false}},
        PassCase{"AbsentForOneFrameIsBornAgain",
                 {{kUser1, false, {"/birth 1", "/randinit 1", "/start 1"}},
                  {kEmpty, false, {"/death 1"}},
                  {kUser1, false, {"/birth 1", "/randinit 1", "/start 1"}}},
                 {true, false, false}},
        PassCase{"LabelsZeroSeventeenAndMaxAreIgnored",
                 {{kIgnoredLabels, true, {}}},
                 {false, false, false}},
        PassCase{"DeathBirthTrackInSlotOrder",
                 {{kUsers13, true,
                   {"/birth 1", "/randinit 1", "/start 1", "/track 1", "/birth 3", "/randinit 3",
                    "/start 3", "/track 3"}},
                  {kUsers23, true,
                   {"/death 1", "/birth 2", "/randinit 2", "/start 2", "/track 2", "/track 3"}}},
                 {false, true, true}}),
    CaseName());

// One tracker across the frames of a test, sending to a recording target.
class UserPassFrames : public ::testing::Test {
 protected:
  void SetUp() override { tracker.clear_presence(); }
  void pass(const TestFrame& frame, bool floor, MessageTarget* to) {
    tracker.user_pass(frame.maps(), floor_known(floor), projector, to, [](int, XnLabel) {});
  }
  void pass(const TestFrame& frame, bool floor) { pass(frame, floor, &target); }

  UserTracker tracker;
  FakeProjector projector;
  RecordingTarget target;
};

TEST_F(UserPassFrames, RecordHoldsExtremesAndTheCentroidRoundedDown) {
  // Columns 99 and 100 in rows 0 and 1, and one more pixel at column 100 of
  // row 2: centroid column 498 / 5 = 99.6 gives cx 99.
  pass(TestFrame().paint(4, 99, 0, 100, 1, 1000).paint(4, 100, 2, 100, 2, 1001), false);
  const UserData& user = tracker.users[3];
  EXPECT_TRUE(user.present);
  EXPECT_EQ(user.cx, 99);
  EXPECT_EQ(user.cy, 0);  // 4 / 5 = 0.8
  // (4 x 1000 + 1001) / 5 = 1000.2, cut to 1000.
  EXPECT_EQ(user.cz, 1000);
  EXPECT_EQ(user.left, 99);
  EXPECT_EQ(user.right, 100);
  EXPECT_EQ(user.top, 0);
  EXPECT_EQ(user.bottom, 2);
}

TEST_F(UserPassFrames, RowZeroUserHasTopAndBottomZero) {
  pass(TestFrame().paint(1, 20, 0, 30, 0), false);
  EXPECT_EQ(tracker.users[0].top, 0);
  EXPECT_EQ(tracker.users[0].bottom, 0);
}

// The mean takes in both pixels: (3000 + 0) / 2 = 1500. The area is 2, so the size is 1500 x
// 1.41421... = 2121.3..., truncated to 2121. The floor must be known here, or there would be no
// track to read the size from.
TEST_F(UserPassFrames, DepthZeroPixelCountsAndPullsTheDepthDown) {
  pass(TestFrame().paint(1, 0, 0, 0, 0, 3000).paint(1, 1, 0, 1, 0, 0), true);
  EXPECT_EQ(tracker.users[0].cz, 1500);
  ASSERT_EQ(target.tracks.size(), 1u);
  EXPECT_EQ(target.tracks[0].size, static_cast<int>(1500.0 * std::sqrt(2.0)));
}

// A departure resets present but leaves the old centroid and extents in the slot, so present has
// to be checked before they are used.
TEST_F(UserPassFrames, RecordKeepsItsValuesWhileAbsent) {
  pass(kUser1, false);
  const UserData before = tracker.users[0];
  pass(kEmpty, false);
  EXPECT_FALSE(tracker.users[0].present);
  EXPECT_EQ(tracker.users[0].cx, before.cx);
  EXPECT_EQ(tracker.users[0].bottom, before.bottom);
}

// The answer (200, 300, 2500) drops to (200, -1000, 2500) on the floor; less floorOrigin (0,
// -1000, 0) that leaves X 200 and Z 2500.
TEST_F(UserPassFrames, FloorPositionIsRelativeToTheSensorsFootOnTheFloor) {
  projector.fixedAnswer = true;
  projector.answer = XnVector3D{200, 300, 2500};
  // Columns 0 and 1 of row 0: the projective centroid is (0.5, 0, 2000), unrounded.
  pass(TestFrame().paint(1, 0, 0, 1, 0), true);
  ASSERT_EQ(projector.asked.size(), 1u);
  EXPECT_FLOAT_EQ(projector.asked[0].X, 0.5f);
  EXPECT_FLOAT_EQ(projector.asked[0].Z, 2000.0f);
  ASSERT_EQ(target.tracks.size(), 1u);
  EXPECT_FLOAT_EQ(target.tracks[0].floorX, 200.0f);
  EXPECT_FLOAT_EQ(target.tracks[0].floorZ, 2500.0f);
}

// User 1 spans columns 10 to 50, mean 30, and user 3 columns 400 to 450, mean 425, so only the
// first conversion fails. The arrival messages do not depend on it, and the pass goes on to the
// next slot.
TEST_F(UserPassFrames, FailedConversionSkipsOnlyThatUsersTrack) {
  projector.failForColumn = 30;  // user 1's centroid column
  pass(kUsers13, true);
  EXPECT_EQ(target.messages,
            (std::vector<std::string>{"/birth 1", "/randinit 1", "/start 1", "/birth 3",
                                      "/randinit 3", "/start 3", "/track 3"}));
}

// Without a target nothing is sent, but presence is still recorded, so the departure in the second
// frame is noticed.
TEST_F(UserPassFrames, NullTargetStillUpdatesTheSlots) {
  pass(kUsers13, true, nullptr);
  EXPECT_TRUE(tracker.users[0].present);
  EXPECT_TRUE(tracker.users[2].present);
  pass(kEmpty, true, nullptr);
  EXPECT_FALSE(tracker.users[0].present);
}

// The callback gets the raw label, 0 and 17 included. The final count is needed because a scan
// that stopped early would leave the flag true; the single flag turns a wrong order into one
// failure instead of one per pixel.
TEST(UserPassScan, VisitsEveryPixelInScanOrderWithItsLabel) {
  UserTracker tracker;
  tracker.clear_presence();
  const TestFrame frame = TestFrame().paint(2, 5, 5, 8, 9).paint(17, 600, 400, 639, 479);
  int expectedIndex = 0;
  bool inOrderAndMatching = true;
  tracker.user_pass(frame.maps(), floor_known(false), FakeProjector(), nullptr,
                    [&](int index, XnLabel label) {
                      inOrderAndMatching = inOrderAndMatching && index == expectedIndex &&
                                           label == frame.labels[index];
                      ++expectedIndex;
                    });
  EXPECT_TRUE(inOrderAndMatching);
  EXPECT_EQ(expectedIndex, kMapPixels);
}

}  // namespace
