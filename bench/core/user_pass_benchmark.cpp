// The user pass over one full 640 x 480 frame, beside a plain copy of the same
// two maps: the pass should cost no more than twice the copy.
#include "core/user_tracking.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

struct Maps {
  std::vector<XnLabel> labels = std::vector<XnLabel>(kMapPixels, 0);
  std::vector<XnDepthPixel> depth = std::vector<XnDepthPixel>(kMapPixels, 0);
};

// Six people as filled ellipses at different depths over a background wall,
// about a third of the map: what the segmentation typically hands over.
Maps people_scene() {
  Maps maps;
  struct Person {
    int cx, cy, rx, ry, depth;
  };
  const Person people[] = {{80, 260, 45, 200, 2100},  {190, 280, 40, 170, 2600},
                           {300, 250, 55, 220, 1800}, {410, 300, 35, 150, 3300},
                           {500, 270, 50, 190, 2400}, {590, 320, 30, 130, 4100}};
  for (int i = 0; i < kMapPixels; ++i) maps.depth[i] = static_cast<XnDepthPixel>(5000 + i % 7);
  for (int id = 1; id <= 6; ++id) {
    const Person& p = people[id - 1];
    for (int row = 0; row < kMapHeight; ++row) {
      for (int column = 0; column < kMapWidth; ++column) {
        const double dx = double(column - p.cx) / p.rx, dy = double(row - p.cy) / p.ry;
        if (dx * dx + dy * dy > 1.0) continue;
        maps.labels[row * kMapWidth + column] = static_cast<XnLabel>(id);
        maps.depth[row * kMapWidth + column] = static_cast<XnDepthPixel>(p.depth + (column & 15));
      }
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

const Maps kPeople = people_scene();
const Maps kEverywhere = one_user_everywhere();
const Maps kAlternating = alternating_labels();

BENCHMARK_CAPTURE(run_copy, people_scene, kPeople)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_user_pass, people_scene, kPeople)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_user_pass, one_user_everywhere, kEverywhere)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_user_pass, alternating_labels, kAlternating)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
