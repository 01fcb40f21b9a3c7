// Scores user-label maps against the ground truth of the simulated camera,
// frame by frame, in the way multi-object trackers are usually judged.
//
// Each frame, labels are matched to the people of the truth by the overlap of
// their pixels (intersection over union, best pairs first). A person who shows
// enough pixels to be found and matches no label is a miss; a label that
// matches nobody is a false user; a person matched to another label than the
// last time is an identity switch. MOTA = 1 - (misses + false users + switches)
// / people to be found. People showing too few pixels to be found count
// neither way.
//
// The delay to a person's first label counts the frames in which they were to
// be found, from the frame in which they have fully entered the view: their
// whole body inside the picture and at least half of it visible (see
// ScorerSettings::minVisibleShare). Until then a person at the edge of the
// picture, or behind someone, may show a large part of a body that no
// segmentation could yet tell for one.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace crowdscope::evaluate {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

struct FloorPlane {
  Vec3 normal;
  Vec3 point;
};

// What the truth tells of one person in view in one frame, beyond their pixels
// in the person map.
struct PersonInView {
  uint16_t id = 0;
  uint32_t silhouette = 0;  // pixels the body would cover with nobody in front of it
  bool whole = true;        // every part of the body lies inside the picture
};

struct ScorerSettings {
  uint32_t minTruthPixels = 1500;  // a person showing fewer is not expected to be found
  double minOverlap = 0.3;         // intersection over union of a match
  uint32_t minLabelPixels = 200;   // smaller labels are ignored as specks
  // Of a whole body's silhouette, the share that must show for the person to
  // have fully entered. Unhidden, a body shows about 96 % of it (the sensor
  // drops readings along its outline); more than half hidden, what shows is a
  // head over someone's shoulder or a sliver beside them, not yet a person.
  double minVisibleShare = 0.5;
};

struct Report {
  uint64_t frames = 0;
  uint64_t truthPeople = 0;  // person-frames to be found
  uint64_t matches = 0;
  uint64_t misses = 0;
  uint64_t falseUsers = 0;
  uint64_t switches = 0;
  uint64_t floorFrames = 0;        // frames with a floor, both in truth and reported
  uint64_t floorMissedFrames = 0;  // frames whose floor shows but was not reported
  uint64_t floorFalseFrames = 0;   // frames with a floor reported while none shows
  double maxFloorAngle = 0;        // degrees
  double maxFloorOffset = 0;       // millimetres, camera height above the floor
  double meanFloorAngle = 0;
  double meanFloorOffset = 0;
  // From the first frame a person has fully entered the view to their first
  // match, over the people who fully entered.
  int maxFramesToLabel = 0;
  double meanFramesToLabel = 0;
  int peopleNeverLabelled = 0;  // of those who fully entered

  double mota() const {
    return truthPeople == 0 ? (falseUsers == 0 ? 1.0 : 0.0)
                            : 1.0 - double(misses + falseUsers + switches) / truthPeople;
  }
};

class Scorer {
 public:
  Scorer(int width, int height, ScorerSettings settings = {});

  // labels and personIds hold width x height values; personIds 0 is nobody.
  // people describes the people in view (someone in personIds but not in people
  // counts as not yet fully entered). floorShows says whether the truth's floor
  // is in view; reportedFloor is null when the analysis reported none.
  void addFrame(const uint16_t* labels, const uint16_t* personIds,
                const std::vector<PersonInView>& people, const FloorPlane& truthFloor,
                bool floorShows, const FloorPlane* reportedFloor);

  Report report() const;

 private:
  struct PersonHistory {
    bool entered = false;   // has fully entered the view
    int framesWaiting = 0;  // to be found since entering, before the first match
    bool labelled = false;
    uint16_t lastLabel = 0;
  };

  bool hasFullyEntered(const PersonInView& person) const;
  void scoreFloor(const FloorPlane& truth, bool shows, const FloorPlane* reported);

  int width_;
  int height_;
  ScorerSettings settings_;
  Report report_;
  double floorAngleSum_ = 0;
  double floorOffsetSum_ = 0;
  std::map<uint16_t, PersonHistory> people_;
  std::vector<int> latencies_;
  // Pixel counts of one frame: per label, per person, per (label, person).
  std::vector<uint32_t> labelPixels_;
  std::vector<uint32_t> personPixels_;
  std::unordered_map<uint32_t, uint32_t> overlap_;
};

// Prints the report as aligned "name value" lines.
void printReport(const Report& report, const char* title);

}  // namespace crowdscope::evaluate
