// Things of the room that move: where they stand, and the truth's flags for
// the readings of those that have moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "camera_rig.h"
#include "room.h"
#include "simcam/pinhole.h"
#include "simcam/renderer.h"
#include "simcam/scene_file.h"

namespace crowdscope::simcam {
namespace {

// A chair pushed aside from 1 s to 2 s, a crate carried in at 2 s, a door that
// swings open from 3 s to 4 s and shut again from 5 s to 6 s.
constexpr const char* kRoom = R"(
camera: {height: 2.2, tilt: 20}
walls: [{from: [-5, 6], to: [5, 6], height: 3}]
objects:
  - {kind: box, size: [0.45, 0.45, 0.9], at: [1, 3.5], moves: [{time: 1}, {time: 2, at: [1.8, 4], yaw: 30}]}
  - {kind: box, size: [0.6, 0.4, 0.5], at: [-1.5, 4], enter: 2}
  - kind: door
    hinge: [-0.5, 6]
    edge: [0.4, 6]
    moves: [{time: 3}, {time: 4, open: 80}, {time: 5}, {time: 6, open: 0}]
sensor: {model: off}
)";

Frame at(const Scene& scene, double t) {
  Frame frame;
  const auto id = static_cast<std::uint32_t>(t * 30);
  Renderer(scene).render(id, static_cast<std::uint64_t>(t * 1e6), frame);
  return frame;
}

// The pixels where a box standing still in the room would show.
std::vector<bool> pixelsOf(Scene scene, const Box& box) {
  scene.objects.clear();
  const CameraRig rig(scene.camera);
  RoomImage without, with;
  renderRoom(scene, rig, without);
  scene.boxes.push_back(box);
  renderRoom(scene, rig, with);
  std::vector<bool> shows(kPixels);
  for (int p = 0; p < kPixels; ++p) shows[p] = with.depth[p] < without.depth[p];
  return shows;
}

TEST(MovingObjects, ReadingsOfObjectsThatMovedAreFlaggedWithTheirNumber) {
  const Scene scene = parseScene(kRoom, "room");
  const Box pushed{{1.8f, 4}, 0.45f, 0.45f, 0.9f, 30};
  const Box carried{{-1.5f, 4}, 0.6f, 0.4f, 0.5f, 0};
  const struct {
    double time;
    std::vector<std::pair<std::uint16_t, Box>> moved;  // object number, and where it stands as a box would
  } cases[] = {
      {0.5, {}},
      {2.5, {{1, pushed}, {2, carried}}},
      {6.5, {{1, pushed}, {2, carried}}},  // the door is shut again: where it stood
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.time) + " s");
    const Frame frame = at(scene, c.time);
    std::vector<std::uint16_t> expected(kPixels, 0);
    for (const auto& [number, box] : c.moved) {
      const std::vector<bool> shows = pixelsOf(scene, box);
      for (int p = 0; p < kPixels; ++p) expected[p] = shows[p] ? number : expected[p];
    }
    std::uint32_t flagged = 0;
    for (int p = 0; p < kPixels; ++p) flagged += expected[p] != 0;
    EXPECT_EQ(frame.objectIds, expected);
    EXPECT_EQ(frame.movedPixels, flagged);
    if (!c.moved.empty()) {
      EXPECT_GT(flagged, 3000u);
    }
  }
  // Swung open, the door shows where the wall did, and is flagged.
  const Frame open = at(scene, 4.5);
  const Frame shut = at(scene, 6.5);
  std::uint32_t doorPixels = 0;
  for (int p = 0; p < kPixels; ++p) doorPixels += open.objectIds[p] == 3;
  EXPECT_GT(doorPixels, 2000u);
  EXPECT_NE(open.depth, shut.depth);
}

// A curtain drawn back gathers towards its end: it covers less of the wall
// behind, stays whole, and is flagged once it has moved.
TEST(MovingObjects, ACurtainDrawnBackGathersTowardsItsEnd) {
  const Scene scene = parseScene(R"(
camera: {height: 2.0, tilt: 10}
walls: [{from: [-5, 5], to: [5, 5], height: 3}]
objects: [{kind: curtain, from: [-1.5, 4.9], to: [1.5, 4.9], moves: [{time: 1}, {time: 2, open: 0.8}]}]
sensor: {model: off}
)", "curtain");
  const auto columnsShown = [](const Frame& frame) {
    int first = kWidth, last = -1;
    for (int column = 0; column < kWidth; ++column) {
      const int p = 200 * kWidth + column;  // a row through the curtain
      if (frame.depth[p] != 0 && frame.depth[p] < 4900) first = std::min(first, column), last = std::max(last, column);
    }
    return std::pair{first, last};
  };
  const Frame closed = at(scene, 0.5), open = at(scene, 2.5);
  const auto [closedFirst, closedLast] = columnsShown(closed);
  const auto [openFirst, openLast] = columnsShown(open);
  EXPECT_NEAR(openFirst, closedFirst, 10) << "gathered at its `from` end, on the left (its folds deeper)";
  EXPECT_NEAR(double(openLast - openFirst) / (closedLast - closedFirst), 0.28, 0.05) << "of the rail still covered";
  EXPECT_EQ(closed.movedPixels, 0u);
  EXPECT_GT(open.movedPixels, 2000u);
}

// The room is drawn again only when an object or the camera moves; a frame
// still depends on its time alone.
TEST(MovingObjects, AFrameDependsOnItsTimeAloneAsObjectsMoveAndTheCameraIsBumped) {
  Scene scene = parseScene(kRoom, "room");
  scene.cameraBumps = {{3.5, 2, -1, 1}};
  scene.sensor.enabled = true;
  Renderer running(scene);
  Frame frame, fresh;
  for (std::uint32_t id = 1; id <= 7 * 30; ++id) {
    running.render(id, id * 33333ull, frame);
    if (id % 15 != 0) continue;
    Renderer(scene).render(id, id * 33333ull, fresh);
    ASSERT_EQ(frame.depth, fresh.depth) << "frame " << id;
    ASSERT_EQ(frame.objectIds, fresh.objectIds) << "frame " << id;
  }
}

}  // namespace
}  // namespace crowdscope::simcam
