// The people-segmentation module beside the conventional OpenCV pipeline, on
// the same frames of the simulated camera: first their accuracy over whole
// scenes (against the ground truth, as crowdscope-evaluate scores it), then
// their time per 640 x 480 frame with 1, 4 and 16 people, each on one core
// (and the module's with 16 on the x86-64 baseline alone, without AVX2).
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "opencv_pipeline.h"
#include "people_analyzer.h"
#include "recorded_scene.h"
#include "scorer.h"
#include "simcam/pinhole.h"
#include "simcam/scene_file.h"

namespace crowdscope::bench {
namespace {

using crowdscope::InstructionSet;

constexpr int kWidth = simcam::kWidth;
constexpr int kHeight = simcam::kHeight;

const std::string kRoom = R"(
camera: {height: 2.3, tilt: 20}
walls:
  - {from: [-4, 6.5], to: [4, 6.5], height: 3}
sensor: {model: on, seed: 5}
)";

const std::string kOnePerson = kRoom + R"(
people:
  - {id: 1, speed: 1.0, repeat: true, path: [[-2.5, 3.5], [2.5, 3.5]]}
)";

// Four lanes across the room, walked back and forth at different speeds, so
// that people pass in front of each other.
const std::string kFourPeople = kRoom + R"(
people:
  - {id: 1, speed: 1.0, repeat: true, path: [[-2.5, 3.0], [2.5, 3.0]]}
  - {id: 2, speed: 0.8, repeat: true, path: [[2.5, 3.8], [-2.5, 3.8]]}
  - {id: 3, speed: 1.2, repeat: true, path: [[-2.8, 4.6], [2.8, 4.6]]}
  - {id: 4, speed: 0.9, repeat: true, path: [[2.8, 5.4], [-2.8, 5.4]]}
)";

std::string crowdScene() {
  std::ifstream file(std::string(CROWDSCOPE_SIMCAM_SCENES) + "/crowd_16.yaml");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

people::FieldOfView cameraFieldOfView() {
  return {float(2 * std::tan(simcam::kHorizontalFov / 2)), float(2 * std::tan(simcam::verticalFov() / 2))};
}

template <InstructionSet instructions = InstructionSet::best>
struct ModulePipeline {
  static people::AnalyzerSettings settings() {
    people::AnalyzerSettings settings;
    settings.instructions = instructions;
    return settings;
  }
  people::PeopleAnalyzer analyzer{kWidth, kHeight, cameraFieldOfView(), settings()};
  void analyze(const uint16_t* depth) { analyzer.analyze(depth); }
  const uint16_t* labels() const { return analyzer.labels(); }
};

struct OpenCv {
  OpenCvPipeline pipeline{kWidth, kHeight};
  void analyze(const uint16_t* depth) { pipeline.analyze(depth); }
  const uint16_t* labels() const { return pipeline.labels(); }
};

evaluate::TruthFrame truthOf(const simcam::Frame& frame, const evaluate::FloorPlane& floor) {
  evaluate::TruthFrame truth;
  truth.id = frame.id;
  truth.floor = floor;
  truth.floorPixels = frame.floorPixels;
  truth.personIds = frame.personIds;
  for (const simcam::PersonTruth& person : frame.people) {
    truth.people.push_back(
        {static_cast<uint16_t>(person.id), person.pixels, person.silhouettePixels, person.wholeInView});
  }
  return truth;
}

// Both pipelines over a whole scene, frame by frame, scored alike.
void compareAccuracy(const std::string& name, const std::string& sceneText, int frames) {
  const simcam::Scene scene = simcam::parseScene(sceneText, name);
  simcam::Renderer renderer(scene);
  const simcam::Plane plane = renderer.floorPlane();
  const evaluate::FloorPlane truthFloor{{plane.normal.x, plane.normal.y, plane.normal.z},
                                        {plane.point.x, plane.point.y, plane.point.z}};
  ModulePipeline<> module;
  OpenCv opencv;
  evaluate::Scorer moduleScore(kWidth, kHeight);
  evaluate::Scorer opencvScore(kWidth, kHeight);
  simcam::Frame frame;
  for (int i = 1; i <= frames; ++i) {
    renderer.render(i, uint64_t(i) * 1000000u / 30u, frame);
    module.analyze(frame.depth.data());
    opencv.analyze(frame.depth.data());
    const people::Plane& found = module.analyzer.floor();
    const evaluate::FloorPlane reported{{found.normal.x, found.normal.y, found.normal.z},
                                        {found.point.x, found.point.y, found.point.z}};
    const evaluate::TruthFrame truth = truthOf(frame, truthFloor);
    moduleScore.addFrame(module.labels(), truth, module.analyzer.hasFloor() ? &reported : nullptr);
    opencvScore.addFrame(opencv.labels(), truth, nullptr);
  }
  for (const auto& [pipeline, scorer] : {std::pair<const char*, const evaluate::Scorer*>{"module", &moduleScore},
                                         {"opencv", &opencvScore}}) {
    const evaluate::Report r = scorer->report();
    std::printf("%-8s %-7s MOTA %7.4f  matched %6llu  misses %5llu  false users %5llu  switches %4llu"
                "  frames to label %3d max %5.2f mean\n",
                name.c_str(), pipeline, r.mota(), static_cast<unsigned long long>(r.matches),
                static_cast<unsigned long long>(r.misses), static_cast<unsigned long long>(r.falseUsers),
                static_cast<unsigned long long>(r.switches), r.maxFramesToLabel, r.meanFramesToLabel);
  }
}

template <class Pipeline>
void timePerFrame(benchmark::State& state, const RecordedScene* scene) {
  Pipeline pipeline;
  // Learn the room and find the people before the clock starts.
  for (const simcam::Frame& frame : scene->frames) pipeline.analyze(frame.depth.data());
  size_t next = 0;
  for (auto _ : state) {
    pipeline.analyze(scene->frames[next].depth.data());
    benchmark::DoNotOptimize(pipeline.labels());
    next = (next + 1) % scene->frames.size();
  }
}

}  // namespace
}  // namespace crowdscope::bench

int main(int argc, char** argv) {
  using namespace crowdscope::bench;
  benchmark::Initialize(&argc, argv);
  cv::setNumThreads(0);  // one core for both

  std::printf("Accuracy against the ground truth (the same frames for both)\n");
  compareAccuracy("1 person", kOnePerson, 600);
  compareAccuracy("4 people", kFourPeople, 600);
  compareAccuracy("16", crowdScene(), 600);

  // 45 frames each, once everybody is in view (the crowd is complete at 7.5 s).
  static const RecordedScene one = recordScene("1 person", kOnePerson, 60, 45);
  static const RecordedScene four = recordScene("4 people", kFourPeople, 60, 45);
  static const RecordedScene sixteen = recordScene("16 people", crowdScene(), 270, 45);
  for (const RecordedScene* scene : {&one, &four, &sixteen}) {
    benchmark::RegisterBenchmark(("module/" + scene->name).c_str(), timePerFrame<ModulePipeline<>>, scene)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("opencv/" + scene->name).c_str(), timePerFrame<OpenCv>, scene)
        ->Unit(benchmark::kMicrosecond);
  }
  // What a processor without AVX2 costs (the baseline on arm64 is NEON), and
  // the loops without vector instructions.
  benchmark::RegisterBenchmark("module baseline/16 people",
                               timePerFrame<ModulePipeline<InstructionSet::baseline>>, &sixteen)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("module portable/16 people",
                               timePerFrame<ModulePipeline<InstructionSet::portable>>, &sixteen)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
