// People as the camera sees them: arms that swing and stay on, what they carry,
// how tall they are when they sit or bend, and old scenes' people where they were.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "simcam/pinhole.h"
#include "simcam/renderer.h"
#include "simcam/scene_file.h"
#include "proportions.h"
#include "skeleton.h"

namespace crowdscope::simcam {
namespace {

// A room with a back wall, the people given as `people:` entries, no sensor noise.
Scene sceneWith(const std::string& people, const std::string& camera = "{height: 2.3, tilt: 20}") {
  return parseScene("camera: " + camera +
                        "\nwalls: [{from: [-6, 7], to: [6, 7], height: 3}]\n"
                        "sensor: {model: off}\npeople:\n" +
                        people,
                    "test");
}

const PersonTruth* find(const Frame& frame, int id) {
  for (const PersonTruth& person : frame.people) {
    if (person.id == id) return &person;
  }
  return nullptr;
}

Frame frameAt(const Scene& scene, double seconds) {
  Frame frame;
  Renderer(scene).render(1, static_cast<std::uint64_t>(seconds * 1e6), frame);
  return frame;
}

// The pieces (8-connected) the person map shows of one person.
int piecesOf(const Frame& frame, int id) {
  std::vector<char> seen(kPixels, 0);
  int pieces = 0;
  for (int start = 0; start < kPixels; ++start) {
    if (frame.personIds[start] != id || seen[start]) continue;
    ++pieces;
    std::vector<int> todo{start};
    seen[start] = 1;
    while (!todo.empty()) {
      const int p = todo.back();
      todo.pop_back();
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
          const int r = p / kWidth + dr, c = p % kWidth + dc;
          if (r < 0 || r >= kHeight || c < 0 || c >= kWidth) continue;
          const int q = r * kWidth + c;
          if (frame.personIds[q] == id && !seen[q]) {
            seen[q] = 1;
            todo.push_back(q);
          }
        }
      }
    }
  }
  return pieces;
}

TEST(Body, ArmsSwingOppositeTheLegOnTheirSide) {
  for (const char* person : {"{speed: 1.3, path: [[-2, 3], [2, 3]]}", "{speed: 3.5, path: [[-2, 3], [2, 3]]}",
                             "{height: 1.0, speed: 1.0, path: [[-2, 3], [2, 3]]}"}) {
    SCOPED_TRACE(person);
    const Person p = sceneWith(std::string("  - ") + person + "\n").people.at(0);
    int swings = 0;
    for (double t = 0.02; t < 2.0; t += 0.05) {
      const Skeleton s = poseSkeleton(p, placePerson(p, t));
      for (Side side : {kLeft, kRight}) {
        const float arm = dot(s.elbow[side] - s.shoulder[side], s.forward);
        const float leg = dot(s.knee[side] - s.hip[side], s.forward);
        if (std::fabs(arm) < 0.02f || std::fabs(leg) < 0.02f) continue;  // passing the middle
        EXPECT_LT(arm * leg, 0) << "at " << t << " s, " << (side == kLeft ? "left" : "right");
        ++swings;
      }
    }
    EXPECT_GT(swings, 40);
  }
}

// Below about 1.4 m the head takes a larger share of the height and the legs a
// smaller one, down to a small child's at 0.9 m; adults of any height share theirs.
TEST(Body, ChildrenHaveLargerHeadsAndShorterLegs) {
  auto head = [](float h) { return proportionsOf(h, 1).headRadius / h; };
  auto hips = [](float h) { return proportionsOf(h, 1).hipHeight / h; };
  for (float h : {1.75f, 2.1f}) {
    EXPECT_FLOAT_EQ(head(h), head(1.4f)) << h << " m";
    EXPECT_FLOAT_EQ(hips(h), hips(1.4f)) << h << " m";
  }
  EXPECT_GT(head(1.2f), head(1.4f) + 0.01f);
  EXPECT_GT(head(0.9f), head(1.2f) + 0.01f);
  EXPECT_LT(hips(1.2f), hips(1.4f) - 0.02f);
  EXPECT_LT(hips(0.9f), hips(1.2f) - 0.02f);
  EXPECT_FLOAT_EQ(head(0.5f), head(0.9f)) << "the smallest people a scene may hold";
}

// A body is one piece: no arm, foot or carried thing comes loose, whatever the
// person does.
TEST(Body, StaysInOnePiece) {
  const char* const people[] = {
      "{speed: 1.3, path: [[-2, 3.5], [2, 3.5]]}",
      "{speed: 3.8, path: [[-3, 4], [3, 4]]}",
      "{height: 0.9, speed: 0.8, path: [[-1, 3], [1, 3]]}",
      "{height: 2.1, build: 1.4, arms: out, leave: 9, path: [[0, 4]]}",
      "{arms: wave, leave: 9, path: [{at: [0, 3.5], face: 200}]}",
      "{arms: point, leave: 9, path: [{at: [0, 3.5], face: 90}]}",
      "{arms: raise, leave: 9, path: [[0, 3.5]]}",
      "{leave: 9, path: [{at: [0, 3.5], do: sit, face: 120}]}",
      "{leave: 9, path: [{at: [0, 3.5], do: crouch, face: 60}]}",
      "{leave: 9, path: [{at: [0, 3.5], do: bend, face: 90}]}",
      "{leave: 9, path: [{at: [0, 3.5], do: lean, face: 150}]}",
      "{carries: [bag, backpack], speed: 1.2, path: [[2, 3.5], [-2, 3.5]]}",
      "{carries: suitcase, speed: 1.2, path: [[-2, 3.5], [2, 3.8]]}",
      "{carries: pushchair, speed: 1.0, path: [[-2, 4], [2, 3]]}",
      "{height: 1.2, carries: pushchair, speed: 0.8, path: [[-1, 3], [1, 3]]}",
      "{carries: wheelchair, speed: 0.9, path: [[2, 3.5], [-2, 3.2]]}",
  };
  for (const char* person : people) {
    const Scene scene = sceneWith(std::string("  - ") + person + "\n");
    for (double t : {0.4, 0.9, 1.3}) {
      SCOPED_TRACE(std::string(person) + " at " + std::to_string(t) + " s");
      const Frame frame = frameAt(scene, t);
      ASSERT_NE(find(frame, 1), nullptr);
      EXPECT_EQ(piecesOf(frame, 1), 1);
    }
  }
}

// What a person carries or pushes is labelled theirs in the person map and
// counted in CARRIED, and goes where they go. Beside the same person carrying
// nothing: whatever the frame shows nearer than before is theirs, and the
// carried pixels are among those that changed (all of them for a backpack,
// which leaves the arms as they were).
TEST(CarriedThings, AreLabelledAsTheirPersonsAndMoveWithThem) {
  for (const std::string thing : {"suitcase", "pushchair", "bag", "backpack", "wheelchair"}) {
    SCOPED_TRACE(thing);
    const std::string path = "speed: 1.0, path: [[-2.2, 3.6], [2.2, 3.4]]";
    const Scene plain = sceneWith("  - {" + path + "}\n");
    const Scene carrying = sceneWith("  - {carries: " + thing + ", " + path + "}\n");
    double centre[2];
    for (int k = 0; k < 2; ++k) {
      const double t = 1.0 + 2.0 * k;
      const Frame without = frameAt(plain, t), with = frameAt(carrying, t);
      const PersonTruth* person = find(with, 1);
      ASSERT_NE(person, nullptr);
      std::uint32_t changed = 0, unlabelled = 0;
      double columns = 0;
      for (int p = 0; p < kPixels; ++p) {
        const bool nearer = with.depth[p] != 0 && (without.depth[p] == 0 || with.depth[p] < without.depth[p]);
        unlabelled += nearer && with.personIds[p] != 1;
        if (with.personIds[p] != 1 || (without.personIds[p] == 1 && with.depth[p] == without.depth[p])) continue;
        ++changed;
        columns += p % kWidth;
      }
      EXPECT_EQ(unlabelled, 0u);
      EXPECT_GT(person->carriedPixels, 150u);
      // Give or take the few pixels where the thing is in front of the body but
      // reads the same millimetre.
      const std::uint32_t slack = changed / 100;
      EXPECT_LE(person->carriedPixels, changed + slack);
      if (thing == "backpack") {
        EXPECT_GE(person->carriedPixels + slack, changed);
      }
      centre[k] = columns / changed;
    }
    // Walking two metres to the right, at about 3.5 m: some 300 columns.
    EXPECT_GT(centre[1] - centre[0], 200) << "what changed stays behind";
  }
}

// Dark clothes and black hair give a structured-light sensor no reading: the
// person map shows nothing of them, while the rest of the body reads as before.
TEST(Body, DarkClothesAndBlackHairGiveNoReading) {
  struct Case {
    const char* dress;
    bool head, torso, legs;  // whether each still reads
  };
  const Case cases[] = {
      {"clothes: dark", true, false, false},
      {"clothes: dark_top", true, false, true},
      {"clothes: dark_trousers", true, true, false},
      {"hair: black", true, true, true},
  };
  const std::string sensor =
      "sensor: {model: on, seed: 5, effects: {projector_shadow: off, edge_jitter: off, distance_holes: off, "
      "range_fade: off}}\n";
  // Readings of person 1 in bands of rows, as fractions of the body's rows from the top.
  struct Bands {
    int top = 0, head = 0, torso = 0, legs = 0;
  };
  auto bands = [](const Frame& frame, int top, int bottom) {
    Bands b;
    for (int p = 0; p < kPixels; ++p) {
      if (frame.personIds[p] != 1) continue;
      const double at = double(p / kWidth - top) / (bottom - top);
      b.top += at < 0.02;
      b.head += at < 0.12;
      b.torso += at > 0.2 && at < 0.42;
      b.legs += at > 0.7 && at < 0.95;
    }
    return b;
  };
  const std::string standing = "{id: 1, leave: 9, path: [{at: [0, 3.2], face: 180}]";
  Scene plain = parseScene(sensor + "people:\n  - " + standing + "}\n", "test");
  const Frame before = frameAt(plain, 1.0);
  int top = kHeight, bottom = 0;
  for (int p = 0; p < kPixels; ++p) {
    if (before.personIds[p] != 1) continue;
    top = std::min(top, p / kWidth);
    bottom = std::max(bottom, p / kWidth);
  }
  const Bands read = bands(before, top, bottom);
  ASSERT_GT(read.top, 20);
  ASSERT_GT(read.torso, 2000);
  ASSERT_GT(read.legs, 500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dress);
    const Frame frame = frameAt(parseScene(sensor + "people:\n  - " + standing + ", " + c.dress + "}\n", "test"), 1.0);
    const Bands dressed = bands(frame, top, bottom);
    EXPECT_EQ(dressed.torso > read.torso * 0.9, c.torso) << dressed.torso << " of " << read.torso;
    EXPECT_EQ(dressed.torso == 0, !c.torso);
    EXPECT_EQ(dressed.legs > read.legs * 0.9, c.legs) << dressed.legs << " of " << read.legs;
    EXPECT_EQ(dressed.legs == 0, !c.legs);
    EXPECT_GT(dressed.head, read.head / 4) << "the face reads";
    ASSERT_NE(find(frame, 1), nullptr);
    EXPECT_GE(find(frame, 1)->silhouettePixels, find(before, 1)->silhouettePixels);
  }
  const Frame hair = frameAt(parseScene(sensor + "people:\n  - " + standing + ", hair: black}\n", "test"), 1.0);
  EXPECT_EQ(bands(hair, top, bottom).top, 0) << "the top of the head reads";
}

// HEIGHT: the top of the body in this frame.
TEST(GroundTruth, HeightIsTheTopOfTheBodyAsItIsNow) {
  struct Case {
    const char* person;
    double low, high;  // mm
  };
  const Case cases[] = {
      {"{leave: 9, path: [[0, 3.5]]}", 1749.5, 1750.5},
      {"{height: 1.1, leave: 9, path: [[0, 3.5]]}", 1099.5, 1100.5},
      {"{leave: 9, arms: raise, path: [[0, 3.5]]}", 2000, 2300},
      // Sitting on a chair's 0.45 m: the seat and the upper body, about 0.52 of the height.
      {"{leave: 9, path: [{at: [0, 3.5], do: sit, face: 180}]}", 1300, 1450},
      {"{leave: 9, path: [{at: [0, 3.5], do: sit, seat: 0.3, face: 180}]}", 1150, 1300},
      {"{leave: 9, path: [{at: [0, 3.5], do: crouch}]}", 950, 1200},
      {"{leave: 9, path: [{at: [0, 3.5], do: bend, face: 90}]}", 1000, 1300},
      {"{carries: wheelchair, leave: 9, path: [[0, 3.5]]}", 1350, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.person);
    const Frame frame = frameAt(sceneWith(std::string("  - ") + c.person + "\n"), 1.0);
    const PersonTruth* person = find(frame, 1);
    ASSERT_NE(person, nullptr);
    EXPECT_GE(person->height, c.low);
    EXPECT_LE(person->height, c.high);
  }

  // Sitting down after arriving: from standing to seated within the posture's second.
  const Scene scene = sceneWith("  - {speed: 1, path: [[0, 2.5], {at: [0, 3.5], do: sit, wait: 5}, [1, 3.5]]}\n");
  const double standing = find(frameAt(scene, 0.95), 1)->height;
  const double halfway = find(frameAt(scene, 1.5), 1)->height;
  const double seated = find(frameAt(scene, 3.0), 1)->height;
  EXPECT_GT(standing, 1700);
  EXPECT_LT(halfway, standing);
  EXPECT_GT(halfway, seated);
  EXPECT_LT(seated, 1450);
  EXPECT_GT(find(frameAt(scene, 6.5), 1)->height, 1700) << "stood up again to walk on";
}

TEST(HandInHand, HandsMeetWhileNearAndLetGoFarApart) {
  const Scene scene = sceneWith(
      "  - {id: 1, height: 1.8, holds_hand: 2, speed: 1, leave: 10, path: [[-1, 4], [1, 4]]}\n"
      "  - {id: 2, height: 1.05, speed: 1, path: [[-1, 3.45], [1, 3.45], [1, 1.5]]}\n");
  const Person& parent = scene.people[0];
  const Person& child = scene.people[1];
  for (double t : {0.3, 1.1, 1.7}) {
    Skeleton a = poseSkeleton(parent, placePerson(parent, t));
    Skeleton b = poseSkeleton(child, placePerson(child, t));
    holdHands(a, b);
    // Walking +x, the child is on the parent's right: the parent's right hand
    // and the child's left.
    EXPECT_LT(length(a.hand[kRight] - b.hand[kLeft]), 0.03f) << "at " << t << " s";
  }
  Skeleton a = poseSkeleton(parent, placePerson(parent, 3.5));
  Skeleton b = poseSkeleton(child, placePerson(child, 3.5));
  const Vec3 loose = a.hand[kRight];
  holdHands(a, b);
  EXPECT_EQ(length(a.hand[kRight] - loose), 0) << "reached for a hand 1.5 m away";
}

// People of the ready-made scenes stand and walk where they always have: the
// truth's floor points of the camera before bodies had arms.
TEST(OldScenes, KeepTheirPeopleWhereTheyWere) {
  struct Seen {
    const char* scene;
    std::uint32_t frame;
    int id;
    Vec3 floor;  // mm
  };
  const Seen seen[] = {
      {"crowd_16.yaml", 45, 1, {-1300.0f, -964.2f, 4075.6f}},
      {"crowd_16.yaml", 270, 1, {-1200.0f, -1135.2f, 3605.7f}},
      {"crowd_16.yaml", 660, 1, {-1800.0f, -1135.2f, 3605.7f}},
      {"default.yaml", 120, 1, {98.5f, -1100.1f, 3702.3f}},
      {"default.yaml", 270, 2, {-900.0f, -1169.4f, 3511.8f}},
      {"default.yaml", 660, 5, {-1401.3f, -519.6f, 5297.2f}},
      {"enter_walk_leave.yaml", 120, 1, {900.0f, -964.2f, 4075.6f}},
      {"floor_hidden.yaml", 45, 1, {200.0f, -861.6f, 4357.5f}},
      {"high_steep_camera.yaml", 45, 1, {-1800.0f, 40.4f, 4301.0f}},
      {"high_steep_camera.yaml", 120, 1, {1200.0f, 40.4f, 4301.0f}},
      {"high_steep_camera.yaml", 120, 2, {600.0f, -369.2f, 4014.2f}},
      {"low_tilted_camera.yaml", 45, 1, {-1616.1f, -624.7f, 4086.3f}},
      {"low_tilted_camera.yaml", 120, 1, {1584.5f, -60.3f, 4086.3f}},
      {"low_tilted_camera.yaml", 270, 2, {401.9f, -551.5f, 2105.8f}},
      {"second_person_arrives.yaml", 45, 1, {-1700.0f, -930.0f, 4169.5f}},
      {"second_person_arrives.yaml", 120, 1, {-600.0f, -930.0f, 4169.5f}},
      {"second_person_arrives.yaml", 270, 2, {900.0f, -793.2f, 4545.4f}},
      {"side_by_side_and_crossing.yaml", 45, 1, {-300.0f, -930.0f, 4169.5f}},
      {"side_by_side_and_crossing.yaml", 45, 2, {300.0f, -930.0f, 4169.5f}},
      {"side_by_side_and_crossing.yaml", 120, 1, {496.6f, -710.7f, 4772.2f}},
      {"side_by_side_and_crossing.yaml", 120, 2, {224.1f, -473.5f, 5424.0f}},
      {"standing_minute.yaml", 45, 1, {-2350.0f, -861.6f, 4357.5f}},
      {"standing_minute.yaml", 120, 1, {0.0f, -861.6f, 4357.5f}},
  };
  for (const Seen& s : seen) {
    SCOPED_TRACE(std::string(s.scene) + " frame " + std::to_string(s.frame) + " person " + std::to_string(s.id));
    Renderer renderer(loadSceneFile(std::string(CROWDSCOPE_SCENES_DIR) + "/" + s.scene));
    Frame frame;
    renderer.render(s.frame, s.frame * 1000000ull / kFramesPerSecond, frame);
    const PersonTruth* person = find(frame, s.id);
    ASSERT_NE(person, nullptr);
    EXPECT_NEAR(person->floorPosition.x, s.floor.x, 0.06);
    EXPECT_NEAR(person->floorPosition.y, s.floor.y, 0.06);
    EXPECT_NEAR(person->floorPosition.z, s.floor.z, 0.06);
  }
}

}  // namespace
}  // namespace crowdscope::simcam
