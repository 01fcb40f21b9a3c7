#include "people_analyzer.h"

namespace crowdscope::people {

PeopleAnalyzer::PeopleAnalyzer(int width, int height, FieldOfView fov, AnalyzerSettings settings)
    : projection_(width, height, fov),
      floor_(projection_, settings.floor),
      background_(static_cast<size_t>(width) * height, settings.background, settings.instructions),
      segmenter_(projection_, settings.segmenter),
      heads_(projection_, static_cast<size_t>(width) * height, settings.heads),
      standing_(projection_, static_cast<size_t>(width) * height, settings.standing),
      tracker_(static_cast<size_t>(width) * height, settings.tracker),
      labelWriter_(projection_, static_cast<size_t>(width) * height, settings.tracker.minShare),
      labels_(static_cast<size_t>(width) * height, 0) {}

void PeopleAnalyzer::analyze(const uint16_t* depth) {
  const Plane* floor = floor_.update(depth) ? &floor_.floor() : nullptr;
  if (floor != nullptr && !lookedForStandingPeople_) {
    findStandingPeople(depth, *floor);
    lookedForStandingPeople_ = true;
  }
  segmenter_.segment(depth, background_, floor);
  const std::vector<Component>& components = segmenter_.components();
  if (floor != nullptr) heads_.find(depth, segmenter_.runs(), segmenter_.links(), components.size(), *floor);
  tracker_.associate(components, floor, floor != nullptr ? &heads_ : nullptr);
  labelWriter_.write(segmenter_.runs(), depth, floor, tracker_, labels_.data(), sums_);
  ageUnownedForeground(depth, floor);
  tracker_.finish(sums_);
}

void PeopleAnalyzer::findStandingPeople(const uint16_t* depth, const Plane& floor) {
  segmenter_.segmentAboveFloor(depth, floor);
  const std::vector<Component>& components = segmenter_.components();
  heads_.find(depth, segmenter_.runs(), segmenter_.links(), components.size(), floor);
  standing_.find(components, heads_, floor);
  for (const Run& run : segmenter_.runs()) {
    if (standing_.personComponents()[run.component] == 0) continue;
    const size_t rowStart = static_cast<size_t>(run.row) * projection_.width();
    for (size_t pixel = rowStart + run.begin; pixel < rowStart + run.end; ++pixel) {
      background_.markHiding(pixel, depth[pixel]);
    }
  }
}

// Foreground that nobody takes for long joins the background, unless it could
// be a person waiting for a free number.
void PeopleAnalyzer::ageUnownedForeground(const uint16_t* depth, const Plane* floor) {
  const std::vector<Component>& components = segmenter_.components();
  const std::vector<UserMask>& owners = tracker_.owners();
  for (const Run& run : segmenter_.runs()) {
    const size_t rowStart = static_cast<size_t>(run.row) * projection_.width();
    if (owners[run.component] != 0) {
      background_.markOwned(rowStart + run.begin, rowStart + run.end);
    } else if (!tracker_.isPerson(components[run.component], floor)) {
      for (size_t pixel = rowStart + run.begin; pixel < rowStart + run.end; ++pixel) {
        background_.ageUnowned(pixel, depth[pixel]);
      }
    }
  }
}

}  // namespace crowdscope::people
