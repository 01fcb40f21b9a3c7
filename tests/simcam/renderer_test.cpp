// The renderer alone: the sensor model's statistics and the built-in scene's
// story, which are easier to see on frames made directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "simcam/pinhole.h"
#include "simcam/renderer.h"
#include "simcam/scene_file.h"

namespace crowdscope::simcam {
namespace {

// The camera looks straight at a wall that fills the view: every pixel's true
// depth is the wall's distance.
Scene facingAWall(float distance, float range = 8.0f) {
  Scene scene;
  scene.camera = {25.0f, 0, 0};
  scene.floor = false;
  scene.walls = {{{-50, distance}, {50, distance}, 50}};
  scene.sensor.seed = 21;
  scene.sensor.range = range;
  scene.sensor.effects.distanceHoles = false;  // their own test counts them
  return scene;
}

struct Statistics {
  int readings = 0;
  double mean = 0, sigma = 0;
  std::set<int> values;
};

Statistics statisticsOf(const Frame& frame) {
  Statistics s;
  double sum = 0, squares = 0;
  for (std::uint16_t d : frame.depth) {
    if (d == 0) continue;
    ++s.readings;
    sum += d;
    squares += double(d) * d;
    s.values.insert(d);
  }
  if (s.readings == 0) return s;
  s.mean = sum / s.readings;
  s.sigma = std::sqrt(squares / s.readings - s.mean * s.mean);
  return s;
}

TEST(SensorModel, ErrorGrowsWithTheSquareOfTheDistance) {
  // Structured light: about 40 mm of noise at 5 m and readings in steps of about
  // 72 mm there; about a tenth of that at 1.6 m (1/9.8 for the square).
  for (const auto& [distance, low, high] : {std::tuple{5.0f, 30.0, 60.0}, std::tuple{1.6f, 2.0, 8.0}}) {
    Renderer renderer(facingAWall(distance));
    Frame frame;
    renderer.render(1, 33333, frame);
    const Statistics s = statisticsOf(frame);
    SCOPED_TRACE("wall at " + std::to_string(distance) + " m");
    EXPECT_GT(s.readings, kPixels * 99 / 100);
    EXPECT_NEAR(s.mean, distance * 1000, 0.02 * distance * 1000);
    EXPECT_GT(s.sigma, low);
    EXPECT_LT(s.sigma, high);
  }
  Renderer far(facingAWall(5.0f));
  Frame frame;
  far.render(1, 33333, frame);
  EXPECT_LT(statisticsOf(frame).values.size(), 12u) << "readings are not quantised";
}

TEST(SensorModel, NoReadingNearerThanHalfAMetreOrBeyondTheRange) {
  Frame frame;
  for (const auto& [distance, range] : {std::pair{0.45f, 8.0f}, std::pair{8.5f, 8.0f}, std::pair{11.5f, 10.0f}}) {
    Renderer renderer(facingAWall(distance, range));
    renderer.render(1, 33333, frame);
    SCOPED_TRACE("wall at " + std::to_string(distance) + " m, range " + std::to_string(range));
    EXPECT_EQ(statisticsOf(frame).readings, 0);
  }
  Renderer renderer(facingAWall(0.55f));
  renderer.render(1, 33333, frame);
  EXPECT_GT(statisticsOf(frame).readings, kPixels / 2) << "at 0.55 m";
}

TEST(SensorModel, NoiseDependsOnSeedAndFrameOnly) {
  Scene scene = facingAWall(3.0f);
  Frame a, b;
  Renderer(scene).render(5, 166666, a);
  Renderer(scene).render(5, 166666, b);
  EXPECT_EQ(a.depth, b.depth) << "same seed and frame";
  Renderer(scene).render(6, 166666, b);
  EXPECT_NE(a.depth, b.depth) << "another frame";
  scene.sensor.seed = 22;
  Renderer(scene).render(5, 166666, b);
  EXPECT_NE(a.depth, b.depth) << "another seed";
}

TEST(SensorModel, ReadingsGoMissingAlongDepthEdgesOnly) {
  Scene scene = facingAWall(5.0f);
  scene.people = {Person{}};
  scene.people[0].id = 1;
  scene.camera.height = 1.5f;
  scene.walls[0].from.x = -3;  // the wall still fills the view down to the floor
  scene.walls[0].to.x = 3;
  scene.floor = true;
  scene.people[0].path = {{{0, 2.5f}, 100}};
  scene.sensor.effects.projectorShadow = false;  // a band of its own beside the person
  Renderer renderer(scene);
  Frame frame;
  renderer.render(1, 33333, frame);
  // The only depth edges are the person's outline. Pixels on both sides of it may
  // lose their readings, so a lost pixel lies within two pixels of a person's reading.
  auto nearAPerson = [&frame](int column, int row) {
    for (int r = std::max(row - 2, 0); r <= std::min(row + 2, kHeight - 1); ++r) {
      for (int c = std::max(column - 2, 0); c <= std::min(column + 2, kWidth - 1); ++c) {
        if (frame.personIds[r * kWidth + c] != 0) return true;
      }
    }
    return false;
  };
  int missingAtEdges = 0, missingElsewhere = 0;
  for (int row = 1; row + 1 < kHeight; ++row) {
    for (int column = 1; column + 1 < kWidth; ++column) {
      if (frame.depth[row * kWidth + column] != 0) continue;
      (nearAPerson(column, row) ? missingAtEdges : missingElsewhere) += 1;
    }
  }
  EXPECT_GT(missingAtEdges, 200);
  EXPECT_EQ(missingElsewhere, 0);
}

// A room of the default kind with people standing at the given floor points
// (x, z), without sensor noise, so that every pixel a person covers reads.
Scene standing(const std::vector<std::pair<float, float>>& spots) {
  Scene scene = defaultScene();
  scene.people.clear();
  scene.loopSeconds = 0;
  scene.sensor.enabled = false;
  for (std::size_t i = 0; i < spots.size(); ++i) {
    Person person;
    person.id = static_cast<int>(i) + 1;
    person.path = {{{spots[i].first, spots[i].second}, 0}};
    person.leave = 1000;
    scene.people.push_back(person);
  }
  return scene;
}

const PersonTruth* find(const Frame& frame, int id) {
  for (const PersonTruth& person : frame.people) {
    if (person.id == id) return &person;
  }
  return nullptr;
}

TEST(GroundTruth, SilhouetteIsWhatThePersonShowsWithNobodyInFront) {
  Frame together, alone;
  Renderer(standing({{0.1f, 3.0f}, {0.3f, 4.5f}}), InstructionSet::baseline).render(1, 1000000, together);
  Renderer(standing({{50.0f, 3.0f}, {0.3f, 4.5f}})).render(1, 1000000, alone);
  const PersonTruth* front = find(together, 1);
  const PersonTruth* behind = find(together, 2);
  const PersonTruth* behindAlone = find(alone, 2);
  ASSERT_TRUE(front && behind && behindAlone);
  EXPECT_EQ(front->pixels, front->silhouettePixels);
  EXPECT_EQ(behindAlone->pixels, behindAlone->silhouettePixels);
  EXPECT_EQ(behind->silhouettePixels, behindAlone->silhouettePixels);
  EXPECT_LT(behind->pixels, behind->silhouettePixels / 2) << "mostly hidden by the one in front";
  EXPECT_TRUE(front->wholeInView && behind->wholeInView && behindAlone->wholeInView);
}

TEST(GroundTruth, WholeInViewOnlyWhenNoPartReachesBeyondTheImage) {
  // At 3 m the view is about 3.3 m wide: at x = 1.7 the body straddles its right border.
  Frame frame;
  Renderer(standing({{0.0f, 3.0f}, {1.7f, 3.0f}, {-1.2f, 3.0f}})).render(1, 1000000, frame);
  ASSERT_EQ(frame.people.size(), 3u);
  EXPECT_TRUE(find(frame, 1)->wholeInView);
  EXPECT_FALSE(find(frame, 2)->wholeInView);
  EXPECT_GT(find(frame, 2)->pixels, 500u) << "partly in view";
  EXPECT_TRUE(find(frame, 3)->wholeInView);
}

// The loops built for each vector instruction set this processor has (SSE2 and
// AVX2, or NEON) do the same arithmetic as the portable ones. Every kind of
// shape: bodies, tilted torsos, wheels, boxes carried.
TEST(Renderer, SameFramesWithEveryInstructionSet) {
  for (const char* file : {"crowd_16.yaml", "suitcase.yaml", "wheelchair.yaml", "standing_from_the_first_frame.yaml"}) {
    const Scene scene = loadSceneFile(std::string(CROWDSCOPE_SCENES_DIR) + "/" + file);
    Renderer portable(scene, InstructionSet::portable);
    for (InstructionSet set : vectorInstructionSets()) {
      SCOPED_TRACE(std::string(file) + " with " + instructionSetName(set));
      Renderer vector(scene, set);
      ASSERT_EQ(vector.instructionSet(), set);
      Frame wide, narrow;
      for (std::uint32_t id = 1; id <= 300; id += 23) {
        vector.render(id, id * 33333ull, wide);
        portable.render(id, id * 33333ull, narrow);
        ASSERT_EQ(wide.depth, narrow.depth) << "frame " << id;
        ASSERT_EQ(wide.personIds, narrow.personIds) << "frame " << id;
        ASSERT_EQ(wide.people.size(), narrow.people.size()) << "frame " << id;
        for (std::size_t i = 0; i < wide.people.size(); ++i) {
          EXPECT_EQ(std::memcmp(&wide.people[i], &narrow.people[i], sizeof(PersonTruth)), 0) << "frame " << id;
        }
      }
    }
  }
}

std::uint64_t fnv1a(const std::vector<std::uint16_t>& values) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint16_t v : values) {
    hash = (hash ^ (v & 0xffu)) * 1099511628211ull;
    hash = (hash ^ (v >> 8)) * 1099511628211ull;
  }
  return hash;
}

// The rooms of the ready-made scenes, with the sensor effects added since
// switched off, read as they did before those effects existed (the figures were
// taken from the renderer of that time). People are left out: their bodies have
// their own tests.
TEST(Renderer, OldScenesWithTheNewEffectsOffReadAsBefore) {
  const struct {
    const char* scene;
    std::uint32_t frame;
    std::uint64_t depthHash;
  } cases[] = {
      {"empty_room_noise.yaml", 1, 0xe7ee87a64990eb5b},  {"empty_room_noise.yaml", 77, 0xc18abc9d598c6c95},
      {"low_tilted_camera.yaml", 77, 0x88d4a9796094dbd5}, {"high_steep_camera.yaml", 300, 0xf9948d195781cb30},
      {"default.yaml", 77, 0xa6283a08945010a5},
  };
  for (const auto& c : cases) {
    Scene scene = loadSceneFile(std::string(CROWDSCOPE_SCENES_DIR) + "/" + c.scene);
    scene.people.clear();
    scene.sensor.effects = {false, false, false, false, false, false};
    Frame frame;
    Renderer(scene).render(c.frame, c.frame * 1000000ull / 30, frame);
    EXPECT_EQ(fnv1a(frame.depth), c.depthHash) << c.scene << ", frame " << c.frame;
  }
}

// Each frame is redrawn over what the last one left: it must still depend on its
// time alone, as people move and the floor disappears and comes back.
TEST(Renderer, FrameDependsOnItsTimeOnly) {
  Scene scene = loadSceneFile(CROWDSCOPE_SCENES_DIR "/floor_hidden.yaml");
  scene.people[0].path = {{{-1.0f, 3.0f}, 0}, {{1.0f, 4.0f}, 0}};
  scene.people[0].speed = 0.5f;
  Renderer running(scene);
  Frame frame, fresh;
  for (std::uint32_t id = 1; id <= 400; ++id) {
    running.render(id, id * 33333ull, frame);
    if (id % 50 != 0 && id != 151 && id != 301) continue;  // 5 s and 10 s: the floor goes and comes back
    Renderer(scene).render(id, id * 33333ull, fresh);
    ASSERT_EQ(frame.depth, fresh.depth) << "frame " << id;
    ASSERT_EQ(frame.personIds, fresh.personIds) << "frame " << id;
  }
}

// Who is in view, every fifth of a second of the built-in scene's 30 s loop.
TEST(DefaultScene, PeopleArriveWalkPassCloseStandStillAndLeave) {
  Renderer renderer(defaultScene());
  Frame frame;
  std::size_t mostAtOnce = 0;
  double closestPair = 1e9;
  std::map<int, std::pair<Vec3, double>> stillSince;  // id: position, since when
  double longestStill = 0;
  for (int step = 1; step < 150; ++step) {
    const double t = step * 0.2;
    renderer.render(static_cast<std::uint32_t>(step), static_cast<std::uint64_t>(t * 1e6), frame);
    ASSERT_GT(frame.floorPixels, 50000u) << "at " << t << " s";
    mostAtOnce = std::max(mostAtOnce, frame.people.size());
    for (std::size_t i = 0; i < frame.people.size(); ++i) {
      const PersonTruth& person = frame.people[i];
      for (std::size_t j = i + 1; j < frame.people.size(); ++j) {
        const Vec3 d = person.floorPosition - frame.people[j].floorPosition;
        closestPair = std::min(closestPair, double(std::sqrt(dot(d, d))));
      }
      auto& [position, since] = stillSince.try_emplace(person.id, person.floorPosition, t).first->second;
      const Vec3 moved = person.floorPosition - position;
      if (dot(moved, moved) > 100.0f) {  // more than 10 mm
        position = person.floorPosition;
        since = t;
      }
      longestStill = std::max(longestStill, t - since);
    }
  }
  EXPECT_GE(mostAtOnce, 3u);
  EXPECT_LT(closestPair, 800.0) << "mm between the two that pass";
  EXPECT_GE(longestStill, 8.0) << "s of standing still";
  EXPECT_EQ(stillSince.size(), 5u) << "people seen";
  EXPECT_TRUE(frame.people.empty()) << "all have left by the end of the loop";

  Frame later;
  renderer.render(1, 4000000, frame);
  renderer.render(1, 34000000, later);
  EXPECT_EQ(frame.depth, later.depth) << "the scene repeats every 30 s";
}

}  // namespace
}  // namespace crowdscope::simcam
