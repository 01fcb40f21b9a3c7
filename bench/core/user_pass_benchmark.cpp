// The user pass over one full 640 x 480 frame (scan, presence, records),
// beside a plain copy of the same two maps (depth and labels) in the same run:
// the pass should cost no more than twice the copy. On a shared machine run it
// pinned, with interleaved repetitions, and compare minimum and median:
//   taskset -c 3 crowdscope_core_benchmark --benchmark_repetitions=10
//     --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
#include "core/user_tracking.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Maps {
  std::vector<XnLabel> labels = std::vector<XnLabel>(kMapPixels, 0);
  std::vector<XnDepthPixel> depth = std::vector<XnDepthPixel>(kMapPixels, 0);
};

// Six people as the segmentation labels them, over a background of 0: a sensor
// 1 m above the floor looking level (focal length 575 pixels) sees each person
// standing at 2.6 to 4.8 m as head, neck, torso and two legs, the nearer in
// front of the farther; the outline loses about every other edge pixel, where
// the sensor drops its readings; behind them a floor and a wall at 6 m.
Maps people_scene() {
  Maps maps;
  std::mt19937 random(1);  // the same frame in every run
  constexpr double kFocal = 575, kSensorHeight = 1.0;
  for (int row = 0; row < kMapHeight; ++row) {
    const double floorDepth = row > 240 ? kFocal * kSensorHeight / (row - 240) : 6.0;
    for (int column = 0; column < kMapWidth; ++column) {
      const int i = row * kMapWidth + column;
      maps.depth[i] = static_cast<XnDepthPixel>(std::min(floorDepth, 6.0) * 1000 + random() % 16);
    }
  }
  struct Person {
    double x, z, height;
  };
  // Farthest first, so that the nearer paint over them.
  const Person people[] = {{1.1, 4.8, 1.62}, {-0.9, 4.5, 1.80}, {0.4, 3.6, 1.70},
                           {-1.6, 3.2, 1.75}, {1.5, 2.9, 1.68}, {-0.3, 2.6, 1.85}};
  // Parts as upright boxes: centre across and half width, bottom and top, all
  // as fractions of the height (the head a disc).
  struct Part {
    double across, halfWidth, bottom, top;
  };
  const Part parts[] = {{0, 0.035, 0.84, 0.94}, {0, 0.12, 0.47, 0.86},
                        {-0.055, 0.042, 0, 0.5}, {0.055, 0.042, 0, 0.5}};
  for (int id = 1; id <= 6; ++id) {
    const Person& p = people[id - 1];
    const double scale = kFocal / p.z, h = p.height;
    auto column_of = [&](double x) { return static_cast<int>(std::lround(320 + scale * x)); };
    auto row_of = [&](double y) { return static_cast<int>(std::lround(240 + scale * (kSensorHeight - y))); };
    auto paint = [&](int row, int column) {
      if (row < 0 || row >= kMapHeight || column < 0 || column >= kMapWidth) return;
      const int i = row * kMapWidth + column;
      maps.labels[i] = static_cast<XnLabel>(id);
      maps.depth[i] = static_cast<XnDepthPixel>(p.z * 1000 + random() % 40);
    };
    for (const Part& part : parts) {
      for (int row = row_of(part.top * h); row <= row_of(part.bottom * h); ++row) {
        for (int column = column_of(p.x + (part.across - part.halfWidth) * h);
             column <= column_of(p.x + (part.across + part.halfWidth) * h); ++column) {
          paint(row, column);
        }
      }
    }
    const double headRadius = 0.062 * h * scale;
    const int headRow = row_of((1 - 0.062) * h), headColumn = column_of(p.x);
    for (int dy = -static_cast<int>(headRadius); dy <= headRadius; ++dy) {
      const int half = static_cast<int>(std::sqrt(headRadius * headRadius - dy * dy));
      for (int dx = -half; dx <= half; ++dx) paint(headRow + dy, headColumn + dx);
    }
  }
  // Lost edge readings: no depth, so no user either.
  const std::vector<XnLabel> painted = maps.labels;
  for (int i = 1; i + 1 < kMapPixels; ++i) {
    const bool edge = painted[i] != painted[i - 1] || painted[i] != painted[i + 1];
    if (painted[i] != 0 && edge && random() % 2 == 0) {
      maps.labels[i] = 0;
      maps.depth[i] = 0;
    }
  }
  return maps;
}

// One user covering every pixel far away.
Maps one_user_everywhere() {
  Maps maps;
  for (int i = 0; i < kMapPixels; ++i) {
    maps.labels[i] = 1;
    maps.depth[i] = 7000;
  }
  return maps;
}

// Labels 1 and 2 alternating pixel by pixel: no runs at all, the worst case of
// the run scan (no segmentation produces this).
Maps alternating_labels() {
  Maps maps;
  for (int i = 0; i < kMapPixels; ++i) {
    maps.labels[i] = static_cast<XnLabel>(1 + i % 2);
    maps.depth[i] = 2000;
  }
  return maps;
}

class IdentityProjector : public Projector {
 public:
  bool to_real_world(const XnVector3D& projective, XnVector3D* out) const override {
    *out = projective;
    return true;
  }
};

class CountingTarget : public MessageTarget {
 public:
  void send_event(const char*, int) override { ++messages; }
  void send_track(const TrackArguments& track) override { messages += track.id > 0; }
  long messages = 0;
};

// Runs of equal labels, row by row, and the share of user pixels: what the
// scan's cost follows.
void count_runs(benchmark::State& state, const Maps& maps) {
  int runs = 0, userPixels = 0;
  for (int i = 0; i < kMapPixels; ++i) {
    runs += i % kMapWidth == 0 || maps.labels[i] != maps.labels[i - 1];
    userPixels += maps.labels[i] >= 1 && maps.labels[i] <= kMaxUsers;
  }
  state.counters["runs"] = runs;
  state.counters["user_share"] = static_cast<double>(userPixels) / kMapPixels;
}

void run_user_pass(benchmark::State& state, const Maps& maps) {
  UserTracker tracker;
  tracker.clear_presence();
  FrameState frame;
  frame.floorAvailable = true;
  frame.floorPlane = XnPlane3D{{0, 1, 0}, {0, -1000, 0}};
  const IdentityProjector projector;
  CountingTarget target;
  const FrameMaps view{maps.depth.data(), maps.labels.data()};
  for (auto _ : state) {
    tracker.user_pass(view, frame, projector, &target, [](int, XnLabel) {});
    benchmark::DoNotOptimize(tracker.users);
  }
  benchmark::DoNotOptimize(target.messages);
  state.SetBytesProcessed(state.iterations() * kMapPixels * 4);
  count_runs(state, maps);
}

void run_copy(benchmark::State& state, const Maps& maps) {
  Maps copy;
  for (auto _ : state) {
    std::memcpy(copy.labels.data(), maps.labels.data(), kMapPixels * sizeof(XnLabel));
    std::memcpy(copy.depth.data(), maps.depth.data(), kMapPixels * sizeof(XnDepthPixel));
    benchmark::DoNotOptimize(copy.labels.data());
    benchmark::DoNotOptimize(copy.depth.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kMapPixels * 4);
}

double minimum(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

// In microseconds; repetitions report their minimum beside mean, median and
// deviation, since on a busy machine the minimum is least disturbed by others.
void report(benchmark::internal::Benchmark* benchmark) {
  benchmark->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", minimum);
}

const Maps kPeople = people_scene();
const Maps kEverywhere = one_user_everywhere();
const Maps kAlternating = alternating_labels();

BENCHMARK_CAPTURE(run_copy, depth_and_labels, kPeople)->Apply(report);
BENCHMARK_CAPTURE(run_user_pass, people_scene, kPeople)->Apply(report);
BENCHMARK_CAPTURE(run_user_pass, one_user_everywhere, kEverywhere)->Apply(report);
BENCHMARK_CAPTURE(run_user_pass, alternating_labels, kAlternating)->Apply(report);

}  // namespace

BENCHMARK_MAIN();
