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
  const bool searchForStandingPeople = floor != nullptr && !lookedForStandingPeople_;
  if (searchForStandingPeople) {
    findStandingPeople(depth, *floor);
    lookedForStandingPeople_ = true;
  }
  segmenter_.segment(depth, background_, floor);
  const std::vector<Component>& components = segmenter_.components();
  if (floor != nullptr) heads_.find(depth, segmenter_.runs(), segmenter_.links(), components.size(), *floor);
  tracker_.associate(components, floor, floor != nullptr ? &heads_ : nullptr);
  labelWriter_.write(segmenter_.runs(), depth, floor, tracker_, labels_.data(), sums_);
  ageUnownedForeground(depth, floor, searchForStandingPeople);
  tracker_.finish(sums_);
  stillUsers_.update(tracker_, components, floor != nullptr ? &heads_ : nullptr, floor, searchForStandingPeople);
  if (floor_.cameraMoved()) relearnBackground(depth);
}

// After the camera was moved the room shows elsewhere in the picture: it is
// learned again from the next frame on, but for the users' pixels, which hide
// the room behind them as people standing there from the start do.
void PeopleAnalyzer::relearnBackground(const uint16_t* depth) {
  background_.forget();
  const std::vector<UserMask>& owners = tracker_.owners();
  const UserMask moving = static_cast<UserMask>(~stillUsers_.still());
  for (const Run& run : segmenter_.runs()) {
    if ((owners[run.component] & moving) == 0) continue;
    const size_t rowStart = static_cast<size_t>(run.row) * projection_.width();
    for (size_t pixel = rowStart + run.begin; pixel < rowStart + run.end; ++pixel) {
      background_.markHiding(pixel, depth[pixel]);
    }
  }
}

// A person standing there often touches what stands beside them (a counter,
// a shelf, a wall at their back), and makes one component with it. Only what
// lies within a body's reach of their head along the floor is theirs: the rest
// is the room, which would otherwise stay foreground, and a user, for good.
void PeopleAnalyzer::findStandingPeople(const uint16_t* depth, const Plane& floor) {
  segmenter_.segmentAboveFloor(depth, floor);
  const std::vector<Component>& components = segmenter_.components();
  heads_.find(depth, segmenter_.runs(), segmenter_.links(), components.size(), floor);
  standing_.find(components, segmenter_.runs(), depth, heads_, floor);
  tracker_.expectPeople(standing_.people());
  const std::vector<Run>& runs = segmenter_.runs();
  for (size_t r = 0; r < runs.size(); ++r) {
    if (standing_.personRuns()[r] == 0) continue;
    const Run& run = runs[r];
    const size_t rowStart = static_cast<size_t>(run.row) * projection_.width();
    for (int column = run.begin; column < run.end; ++column) {
      const size_t pixel = rowStart + column;
      if (standing_.withinReach(projection_.realWorld(column, run.row, depth[pixel]))) {
        background_.markHiding(pixel, depth[pixel]);
      }
    }
  }
}

// Foreground that nobody takes for long joins the background, unless it could
// be a person waiting for a free number; so does foreground that only users
// that are things take (see StillUsers), new ones included (but for those
// found standing there from the start).
void PeopleAnalyzer::ageUnownedForeground(const uint16_t* depth, const Plane* floor,
                                          bool searchedForStandingPeople) {
  const std::vector<Component>& components = segmenter_.components();
  const std::vector<UserMask>& owners = tracker_.owners();
  UserMask still = stillUsers_.still();
  const UserIdList& newUsers = tracker_.newUsers();
  for (int i = 0; i < newUsers.count && !searchedForStandingPeople; ++i) {
    still |= static_cast<UserMask>(1u << (newUsers.ids[i] - 1));
  }
  const UserMask moving = static_cast<UserMask>(~still);
  for (const Run& run : segmenter_.runs()) {
    const size_t rowStart = static_cast<size_t>(run.row) * projection_.width();
    const UserMask owner = owners[run.component];
    if ((owner & moving) != 0) {
      background_.markOwned(rowStart + run.begin, rowStart + run.end);
    } else if (owner != 0 || !tracker_.isPerson(components[run.component], floor)) {
      background_.ageUnowned(rowStart + run.begin, rowStart + run.end, depth);
    }
  }
}

}  // namespace crowdscope::people
