/*
 * Runs the tracking core over a scene inside the calling process and keeps what it sends, for
 * comparison with a program's output. The registry is put to use first, then the nodes are created
 * and started, and each analysed frame goes through user_pass, whose messages reach run.messages
 * through RecordingTarget. The last maps and the user slots are returned with them.
 */
#include "reference_run.h"

#include "core/projector.h"
#include "core/sensor_nodes.h"
#include "core/user_tracking.h"
#include "private_registry.h"

namespace crowdscope::testing {

namespace {

class RecordingTarget : public MessageTarget {
 public:
  explicit RecordingTarget(std::vector<SentMessage>& messages) : messages_(messages) {}
  void send_event(const char* address, int id) override {
    messages_.push_back({address, id, {}});
  }
  void send_track(const TrackArguments& track) override {
    messages_.push_back({"/track", track.id, track});
  }

 private:
  // Refers to the caller's vector, which must outlive the target.
  std::vector<SentMessage>& messages_;
};

}  // namespace

ReferenceRun run_reference(const std::string& sceneText, int frames) {
  PrivateRegistry registry(Modules::CameraAndPeople, sceneText);
  registry.useInThisProcess();
  ReferenceRun run;
  RecordingTarget target(run.messages);
  SensorNodes nodes;
  UserTracker tracker;
  run.maxDepth = create_sensor_nodes(nodes);
  tracker.clear_presence();
  start_generating(nodes);
  const DepthProjector projector(nodes.depthGenerator);
  FrameMaps maps;
  // A frame whose update fails is skipped, as the programs do; give up after
  // as many failures as frames asked for.
  for (int analysed = 0, attempts = 0; analysed < frames && attempts < 2 * frames; ++attempts) {
    if (!analyse_frame(nodes, TimestampSource::DepthGenerator, run.frame, &maps)) continue;
    tracker.user_pass(maps, run.frame, projector, &target, [](int, XnLabel) {});
    ++analysed;
  }
  // FrameMaps only points at the pixels, so they are copied before the sensor is shut down.
  run.depth.assign(maps.depth, maps.depth + kMapPixels);
  run.labels.assign(maps.labels, maps.labels + kMapPixels);
  for (int k = 0; k < kMaxUsers; ++k) run.users[k] = tracker.users[k];
  shutdown_sensor(nodes);
  return run;
}

}  // namespace crowdscope::testing
