#include "people_analyzer.h"

namespace crowdscope::people {

PeopleAnalyzer::PeopleAnalyzer(int width, int height, FieldOfView fov, AnalyzerSettings settings)
    : projection_(width, height, fov),
      floor_(projection_, settings.floor),
      background_(static_cast<size_t>(width) * height, settings.background),
      segmenter_(projection_, settings.segmenter),
      tracker_(static_cast<size_t>(width) * height, settings.tracker),
      labelWriter_(projection_, settings.tracker.minShare),
      labels_(static_cast<size_t>(width) * height, 0) {}

void PeopleAnalyzer::analyze(const uint16_t* depth) {
  const Plane* floor = floor_.update(depth) ? &floor_.floor() : nullptr;
  segmenter_.segment(depth, background_, floor, labels_.data());
  tracker_.associate(segmenter_.components(), floor);
  labelWriter_.write(segmenter_.runs(), depth, floor, tracker_, labels_.data(), sums_);
  tracker_.finish(sums_);
}

}  // namespace crowdscope::people
