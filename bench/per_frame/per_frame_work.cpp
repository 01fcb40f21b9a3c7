// The work of the tracking per frame with sixteen people, as a program whose
// instructions can be counted (scripts/count-instructions runs it under
// callgrind and under qemu): the people module on the simulated crowd's depth
// frames, and the user pass of the trackers on the module's label maps.
//
//   crowdscope_per_frame_work record FILE
//       renders 45 frames of the crowd of sixteen (platform/simcam/scenes/
//       crowd_16.yaml, from 9 s on, everybody in view) and the module's label
//       maps of them into FILE
//   crowdscope_per_frame_work people FILE FRAMES [portable|baseline|best]
//       the people module learns the room on FILE's frames, then analyses
//       FRAMES of them, over and over, with the given loops (best)
//   crowdscope_per_frame_work user-pass FILE FRAMES
//       the user pass over FRAMES of FILE's label and depth maps, over and over
//
// The frames are rendered once (on any machine: rendering is not counted), so
// that every count sees the same ones. A count of FRAMES less one of fewer
// FRAMES, divided by the difference, is the work of a frame alone.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/user_tracking.h"
#include "people_analyzer.h"
#include "simcam/pinhole.h"
#include "simcam/renderer.h"
#include "simcam/scene_file.h"

namespace {

using crowdscope::InstructionSet;
using crowdscope::simcam::kHeight;
using crowdscope::simcam::kPixels;
using crowdscope::simcam::kWidth;

constexpr char kMagic[8] = {'c', 's', 'f', 'r', 'a', 'm', 'e', '1'};
constexpr int kFrames = 45;
constexpr int kFirstFrame = 270;

struct Recording {
  std::vector<std::vector<std::uint16_t>> depth, labels;
};

crowdscope::people::AnalyzerSettings settingsWith(InstructionSet instructions) {
  crowdscope::people::AnalyzerSettings settings;
  settings.instructions = instructions;
  return settings;
}

crowdscope::people::FieldOfView fieldOfView() {
  return {float(2 * std::tan(crowdscope::simcam::kHorizontalFov / 2)),
          float(2 * std::tan(crowdscope::simcam::verticalFov() / 2))};
}

int record(const std::string& file) {
  crowdscope::simcam::Renderer renderer(crowdscope::simcam::loadSceneFile(CROWDSCOPE_CROWD_SCENE));
  Recording recording;
  crowdscope::simcam::Frame frame;
  for (int i = 0; i < kFrames; ++i) {
    const std::uint32_t id = kFirstFrame + i;
    renderer.render(id, std::uint64_t(id) * 1000000u / 30u, frame);
    recording.depth.push_back(frame.depth);
  }
  // The labels of a module that has learnt the room, as in the people module's
  // benchmark.
  crowdscope::people::PeopleAnalyzer analyzer(kWidth, kHeight, fieldOfView());
  for (const auto& depth : recording.depth) analyzer.analyze(depth.data());
  for (const auto& depth : recording.depth) {
    analyzer.analyze(depth.data());
    recording.labels.emplace_back(analyzer.labels(), analyzer.labels() + kPixels);
  }
  std::ofstream out(file, std::ios::binary);
  out.write(kMagic, sizeof kMagic);
  for (int i = 0; i < kFrames; ++i) {
    out.write(reinterpret_cast<const char*>(recording.depth[i].data()), kPixels * sizeof(std::uint16_t));
    out.write(reinterpret_cast<const char*>(recording.labels[i].data()), kPixels * sizeof(std::uint16_t));
  }
  if (!out.flush()) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return 1;
  }
  return 0;
}

bool load(const std::string& file, Recording* recording) {
  std::ifstream in(file, std::ios::binary);
  char magic[sizeof kMagic] = {};
  in.read(magic, sizeof magic);
  if (!in || std::memcmp(magic, kMagic, sizeof magic) != 0) {
    std::fprintf(stderr, "%s is not a recording of crowdscope_per_frame_work record\n", file.c_str());
    return false;
  }
  for (int i = 0; i < kFrames; ++i) {
    recording->depth.emplace_back(kPixels);
    recording->labels.emplace_back(kPixels);
    in.read(reinterpret_cast<char*>(recording->depth.back().data()), kPixels * sizeof(std::uint16_t));
    in.read(reinterpret_cast<char*>(recording->labels.back().data()), kPixels * sizeof(std::uint16_t));
  }
  if (!in) std::fprintf(stderr, "%s ends early\n", file.c_str());
  return static_cast<bool>(in);
}

int people(const Recording& recording, int frames, InstructionSet instructions) {
  crowdscope::people::PeopleAnalyzer analyzer(kWidth, kHeight, fieldOfView(), settingsWith(instructions));
  for (const auto& depth : recording.depth) analyzer.analyze(depth.data());
  for (int i = 0; i < frames; ++i) analyzer.analyze(recording.depth[i % kFrames].data());
  return 0;
}

class PinholeProjector : public Projector {
 public:
  bool to_real_world(const XnVector3D& projective, XnVector3D* out) const override {
    const auto world = crowdscope::simcam::projectiveToRealWorld(projective.X, projective.Y, projective.Z);
    *out = {world.x, world.y, world.z};
    return true;
  }
};

int userPass(const Recording& recording, int frames) {
  UserTracker tracker;
  tracker.clear_presence();
  PinholeProjector projector;
  FrameState state;
  state.floorAvailable = true;
  state.floorPlane = {{0.0f, 0.94f, 0.34f}, {0.0f, -2300.0f, 0.0f}};
  for (int i = 0; i < frames; ++i) {
    const FrameMaps maps{recording.depth[i % kFrames].data(), recording.labels[i % kFrames].data()};
    tracker.user_pass(maps, state, projector, nullptr, [](int, XnLabel) {});
  }
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: crowdscope_per_frame_work record FILE\n"
               "       crowdscope_per_frame_work people FILE FRAMES [portable|baseline|best]\n"
               "       crowdscope_per_frame_work user-pass FILE FRAMES\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "record") == 0) return record(argv[2]);
  if (argc < 4) return usage();
  const std::string mode = argv[1];
  const int frames = std::atoi(argv[3]);
  if (frames < 0) return usage();
  Recording recording;
  if (!load(argv[2], &recording)) return 1;
  if (mode == "people") {
    const std::string set = argc > 4 ? argv[4] : "best";
    if (set != "portable" && set != "baseline" && set != "best") return usage();
    return people(recording, frames,
                  set == "portable"   ? InstructionSet::portable
                  : set == "baseline" ? InstructionSet::baseline
                                      : InstructionSet::best);
  }
  if (mode == "user-pass" && argc == 4) return userPass(recording, frames);
  return usage();
}
