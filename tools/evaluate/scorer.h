// Scores user-label maps against the ground truth of the simulated camera,
// frame by frame, as a receiver of the tracker's messages lives through them.
//
// Each frame, labels are matched to the people of the truth by the overlap of
// their pixels (intersection over union, best pairs first). A person who shows
// enough readings to be found and matches no label is a miss; a label that
// matches nobody is a false user. An identity switch is a frame in which a
// person is matched to another label than the last time, or to a label that
// showed someone else and never left the map in between (the receiver saw no
// "/death" and "/birth": the id simply went on with another person). MOTA =
// 1 - (misses + false users + switches) / people to be found. People showing
// too few readings to be found count neither way.
//
// The delay to a person's first label counts the frames in which they were to
// be found, from the first frame in which they show minEnteredPixels readings,
// whether or not the whole body is in the picture (someone walking in right
// under the camera shows only head and shoulders, for good). People in the
// truth's first frame are counted apart: they were there when tracking started.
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
  uint32_t pixels = 0;      // readings that show the person (things they carry included)
  uint32_t silhouette = 0;  // pixels the body would cover with nobody in front of it
  bool whole = true;        // every part of the body lies inside the picture
  double height = 0;        // top of the person above the floor, mm; 0 when the truth does not tell
  uint32_t carried = 0;     // of pixels, those that show things the person carries or pushes
};

// One frame of ground truth.
struct TruthFrame {
  uint32_t id = 0;
  uint64_t timestamp = 0;    // microseconds
  FloorPlane floor;          // in the camera's axes, for this frame
  uint32_t floorPixels = 0;  // readings that show the floor
  uint32_t movedPixels = 0;  // readings that show objects that have moved
  std::vector<PersonInView> people;
  std::vector<uint16_t> personIds;  // per pixel, the person its reading shows; 0 nobody
  std::vector<uint16_t> objectIds;  // per pixel, the moved object it shows; empty when not known
};

struct ScorerSettings {
  uint32_t minTruthPixels = 800;     // a person showing fewer is not expected to be found
  uint32_t minEnteredPixels = 1500;  // from here on the wait for a first label counts
  double minOverlap = 0.3;           // intersection over union of a match
  uint32_t minLabelPixels = 200;     // smaller labels are ignored as specks
  uint16_t maxLabel = 16;            // the trackers ignore labels above, as if they were 0
  // The floor must be found while at least this share of the picture shows it;
  // where it is reported it must lie within these limits of the truth.
  double minFloorShare = 0.1;
  double maxFloorAngle = 0.5;    // degrees
  double maxFloorOffset = 20.0;  // millimetres
};

struct Report {
  uint64_t frames = 0;
  uint64_t truthPeople = 0;  // person-frames to be found
  uint64_t matches = 0;
  uint64_t misses = 0;
  uint64_t falseUsers = 0;
  uint64_t falseUsersOnMovedObjects = 0;  // of falseUsers: most of the label shows a moved object
  uint64_t switches = 0;
  int maxPeopleInView = 0;         // people to be found in one frame, at most
  uint64_t floorFrames = 0;        // frames with a floor, both in truth and reported
  uint64_t floorMissedFrames = 0;  // frames whose floor shows but was not reported
  uint64_t floorFalseFrames = 0;   // frames with a floor reported while none shows
  uint64_t floorOffFrames = 0;     // frames with a floor reported beyond the limits
  double maxFloorAngle = 0;        // degrees
  double maxFloorOffset = 0;       // millimetres, camera height above the floor
  double meanFloorAngle = 0;
  double meanFloorOffset = 0;
  // From the first frame a person shows minEnteredPixels to their first
  // match: over the people who entered the view, and over those there from the
  // first frame.
  int maxFramesToLabel = 0;
  double meanFramesToLabel = 0;
  int maxFramesToLabelAtStart = 0;
  int peopleNeverLabelled = 0;  // of those who showed minEnteredPixels

  uint64_t floorFailures() const { return floorMissedFrames + floorFalseFrames + floorOffFrames; }
  double mota() const {
    return truthPeople == 0 ? (falseUsers == 0 ? 1.0 : 0.0)
                            : 1.0 - double(misses + falseUsers + switches) / truthPeople;
  }
};

// What went wrong in one frame.
struct FrameFaults {
  struct Miss {
    uint16_t person;
    uint32_t pixels;
  };
  struct FalseUser {
    uint16_t label;
    uint32_t pixels;
    bool onMovedObject;
  };
  struct Switch {
    uint16_t person;
    uint16_t label;           // now
    uint16_t previousLabel;   // the person's last label, 0 when none
    uint16_t previousPerson;  // whom the label showed without a break, 0 when nobody else
  };
  enum class Floor { fine, missed, reportedWithoutFloor, off };

  std::vector<Miss> misses;
  std::vector<FalseUser> falseUsers;
  std::vector<Switch> switches;
  Floor floor = Floor::fine;
  double floorAngle = 0;   // degrees, when reported and judged
  double floorOffset = 0;  // millimetres

  bool any() const {
    return !misses.empty() || !falseUsers.empty() || !switches.empty() || floor != Floor::fine;
  }
};

class Scorer {
 public:
  Scorer(int width, int height, ScorerSettings settings = {});

  // labels and the truth's maps hold width x height values. reportedFloor is
  // null when the analysis reported none. The faults stay valid until the next
  // call.
  const FrameFaults& addFrame(const uint16_t* labels, const TruthFrame& truth,
                              const FloorPlane* reportedFloor);

  Report report() const;

 private:
  struct PersonHistory {
    bool atStart = false;   // in the first frame
    bool entered = false;   // has shown minEnteredPixels
    int framesWaiting = 0;  // to be found since entering, before the first match
    bool labelled = false;
    uint16_t lastLabel = 0;
  };

  void countPixels(const uint16_t* labels, const TruthFrame& truth);
  void matchLabels();
  void scorePeople();
  void scoreFalseUsers();
  void scoreFloor(const TruthFrame& truth, const FloorPlane* reported);

  int width_;
  int height_;
  ScorerSettings settings_;
  Report report_;
  FrameFaults faults_;
  double floorAngleSum_ = 0;
  double floorOffsetSum_ = 0;
  std::map<uint16_t, PersonHistory> people_;
  std::vector<int> latencies_;
  std::vector<int> latenciesAtStart_;
  // Per label: whom it showed last while it stayed in the map, 0 nobody.
  std::map<uint16_t, uint16_t> personOfLabelSince_;
  // Counts of one frame: per label, per person, per (label, person), and
  // per label the pixels showing a moved object.
  std::vector<uint16_t> seenLabels_;
  std::vector<uint16_t> seenPeople_;
  std::vector<uint32_t> labelPixels_;
  std::vector<uint32_t> personPixels_;
  std::vector<uint32_t> labelOnMoved_;
  std::unordered_map<uint32_t, uint32_t> overlap_;
  std::map<uint16_t, uint16_t> labelOfPerson_;
  std::map<uint16_t, uint16_t> personOfLabel_;
};

// Prints the report as aligned "name value" lines.
void printReport(const Report& report, const char* title);

}  // namespace crowdscope::evaluate
