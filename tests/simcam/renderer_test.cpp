// The renderer alone: the sensor model's statistics and the built-in scene's
// story, which are easier to see on frames made directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
  scene.sensor = {true, 21, range};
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
