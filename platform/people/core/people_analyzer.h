// The whole analysis of one depth frame: the floor, the background, the
// foreground components, the users and the label map.
//
// The first frame that shows the floor is also searched for people standing on
// it (see StandingPeople): they are in the room before it could be learned
// empty, and would otherwise join its background until they move.
#pragma once

#include <cstdint>
#include <vector>

#include "background_model.h"
#include "floor_finder.h"
#include "head_finder.h"
#include "label_writer.h"
#include "projection.h"
#include "segmenter.h"
#include "standing_people.h"
#include "still_users.h"
#include "user_tracker.h"

namespace crowdscope::people {

struct AnalyzerSettings {
  FloorSettings floor;
  BackgroundSettings background;
  SegmenterSettings segmenter;
  TrackerSettings tracker;
  HeadSettings heads;
  StandingSettings standing;
  InstructionSet instructions = InstructionSet::best;  // of the per-pixel loops
};

class PeopleAnalyzer {
 public:
  // Everything a frame needs is allocated here, once.
  PeopleAnalyzer(int width, int height, FieldOfView fov, AnalyzerSettings settings = {});

  PeopleAnalyzer(const PeopleAnalyzer&) = delete;
  PeopleAnalyzer& operator=(const PeopleAnalyzer&) = delete;

  int width() const { return projection_.width(); }
  int height() const { return projection_.height(); }
  FieldOfView fieldOfView() const { return projection_.fieldOfView(); }
  void setFieldOfView(FieldOfView fov) { projection_.setFieldOfView(fov); }

  // depth holds width x height millimetres, row by row.
  void analyze(const uint16_t* depth);

  // The floor as told to others, once it is known precisely; the analysis
  // itself goes by a rougher one from the first frame that shows it.
  bool hasFloor() const { return floor_.isPrecise(); }
  const Plane& floor() const { return floor_.floor(); }
  // 0 for background, otherwise the user's number (1 to 16).
  const uint16_t* labels() const { return labels_.data(); }
  const UserTracker& tracker() const { return tracker_; }
  const Segmenter& segmenter() const { return segmenter_; }
  const HeadFinder& heads() const { return heads_; }
  const Projection& projection() const { return projection_; }

 private:
  void findStandingPeople(const uint16_t* depth, const Plane& floor);
  void relearnBackground(const uint16_t* depth);
  void ageUnownedForeground(const uint16_t* depth, const Plane* floor, bool searchedForStandingPeople);

  Projection projection_;
  FloorFinder floor_;
  BackgroundModel background_;
  Segmenter segmenter_;
  HeadFinder heads_;
  StandingPeople standing_;
  UserTracker tracker_;
  StillUsers stillUsers_;
  LabelWriter labelWriter_;
  UserPixelSums sums_;
  std::vector<uint16_t> labels_;
  bool lookedForStandingPeople_ = false;
};

}  // namespace crowdscope::people
