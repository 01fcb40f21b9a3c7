/*
 * Turns per-pixel label and truth maps into the faults of each frame and running totals. addFrame
 * counts pixels first, because matching needs the counts, and scoring people and false users needs
 * the matches. The pixel tables last for one frame, while the histories of people and labels carry
 * over to the next and make switches and delays visible. report() derives the means and maxima
 * from the stored sums without changing them, so it can be called between frames.
 */
#include "scorer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <numeric>
#include <tuple>

namespace crowdscope::evaluate {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const Vec3& v) { return std::sqrt(dot(v, v)); }

// Height of the camera (the origin) above a plane whose normal points up.
double cameraHeight(const FloorPlane& plane) {
  // The normal may have any length but zero. With normal (0, 2, 0) and point (0, -1500, 0) the dot
  // product is -3000, and the height is 3000 / 2 = 1500.
  return -dot(plane.normal, plane.point) / length(plane.normal);
}

int maxOf(const std::vector<int>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

}  // namespace

// The three tables have an entry for every uint16_t value, so ids index them without a bounds
// check.
Scorer::Scorer(int width, int height, ScorerSettings settings)
    : width_(width),
      height_(height),
      settings_(settings),
      labelPixels_(65536),
      personPixels_(65536),
      labelOnMoved_(65536) {}

const FrameFaults& Scorer::addFrame(const uint16_t* labels, const TruthFrame& truth,
                                    const FloorPlane* reportedFloor) {
  faults_ = FrameFaults();
  countPixels(labels, truth);
  matchLabels();
  scorePeople();
  scoreFalseUsers();
  scoreFloor(truth, reportedFloor);

  // A label that left the map is a "/death": whoever it shows next is a
  // newcomer to the receiver.
  for (auto held = personOfLabelSince_.begin(); held != personOfLabelSince_.end();) {
    held = labelPixels_[held->first] == 0 ? personOfLabelSince_.erase(held) : std::next(held);
  }
  // Clearing just the ids seen leaves the whole tables at zero for the next frame. This has to
  // follow the loop above, which takes a zero count to mean that the label is gone.
  for (uint16_t label : seenLabels_) labelPixels_[label] = labelOnMoved_[label] = 0;
  for (uint16_t person : seenPeople_) personPixels_[person] = 0;
  // Counted last, because scorePeople recognises the first frame by a count of 0.
  ++report_.frames;
  return faults_;
}

void Scorer::countPixels(const uint16_t* labels, const TruthFrame& truth) {
  seenLabels_.clear();
  seenPeople_.clear();
  overlap_.clear();
  const uint16_t* personIds = truth.personIds.data();
  const uint16_t* objectIds = truth.objectIds.empty() ? nullptr : truth.objectIds.data();
  const size_t pixels = static_cast<size_t>(width_) * height_;
  for (size_t i = 0; i < pixels; ++i) {
    const uint16_t label = labels[i];
    const uint16_t person = personIds[i];
    // People are counted before the label test, so their unlabelled pixels still enlarge the union
    // in matchLabels. The step up from 0 lists each id once.
    if (person != 0 && personPixels_[person]++ == 0) seenPeople_.push_back(person);
    if (label == 0 || label > settings_.maxLabel) continue;
    if (labelPixels_[label]++ == 0) seenLabels_.push_back(label);
    // The label takes the upper 16 bits: label 3 on person 7 gives key 3 * 65536 + 7 = 196615.
    if (person != 0) ++overlap_[uint32_t(label) << 16 | person];
    // Without an object map this count stays 0, and no false user is put down to a moved object.
    if (objectIds != nullptr) labelOnMoved_[label] += objectIds[i] != 0;
  }
}

// Candidate pairs, best overlap first; each label and person used once.
void Scorer::matchLabels() {
  std::vector<std::tuple<double, uint16_t, uint16_t>> pairs;
  for (const auto& [key, shared] : overlap_) {
    const uint16_t label = key >> 16;
    const uint16_t person = key & 0xffff;
    // Shared pixels are in both counts, so they come off once: a label of 1000 and a person of
    // 1200 sharing 800 give 800 / 1400 = 0.57.
    const double iou = double(shared) / (labelPixels_[label] + personPixels_[person] - shared);
    if (iou >= settings_.minOverlap) pairs.emplace_back(iou, label, person);
  }
  // Equal overlaps fall back to the higher label, then the higher person, so the result does not
  // depend on the hash map's order.
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a > b; });
  labelOfPerson_.clear();
  personOfLabel_.clear();
  for (const auto& [iou, label, person] : pairs) {
    if (labelOfPerson_.count(person) != 0 || personOfLabel_.count(label) != 0) continue;
    labelOfPerson_[person] = label;
    personOfLabel_[label] = person;
  }
}

// Each person adds at most one delay: 0 if matched before entering, otherwise framesWaiting at the
// first match. Someone who enters, is missed in 3 frames and is matched in the next adds 3.
void Scorer::scorePeople() {
  const bool firstFrame = report_.frames == 0;
  int inView = 0;
  for (uint16_t person : seenPeople_) {
    const uint32_t pixels = personPixels_[person];
    const bool expected = pixels >= settings_.minTruthPixels;
    PersonHistory& history = people_[person];
    if (firstFrame) history.atStart = true;
    // The delay's clock starts here; someone labelled before has waited no frame.
    if (!history.entered && pixels >= settings_.minEnteredPixels) {
      history.entered = true;
      if (history.labelled) (history.atStart ? latenciesAtStart_ : latencies_).push_back(0);
    }
    if (expected) {
      ++report_.truthPeople;
      ++inView;
    }

    const auto match = labelOfPerson_.find(person);
    if (match == labelOfPerson_.end()) {
      if (expected) {
        ++report_.misses;
        faults_.misses.push_back({person, pixels});
        if (history.entered && !history.labelled) ++history.framesWaiting;
      }
      continue;
    }
    const uint16_t label = match->second;
    if (expected) ++report_.matches;
    // A label is matched to one person at most, so this entry still dates from an earlier frame
    // even though the loop updates the map as it goes.
    const auto held = personOfLabelSince_.find(label);
    const uint16_t otherPerson =
        held != personOfLabelSince_.end() && held->second != person ? held->second : 0;
    const bool relabelled = history.labelled && history.lastLabel != label;
    // Both signs together count as one switch per person. When two people swap labels 1 and 2,
    // each is relabelled and each label had another holder, which makes 2 switches, not 4.
    if (relabelled || otherPerson != 0) {
      ++report_.switches;
      faults_.switches.push_back({person, label, history.labelled ? history.lastLabel : uint16_t(0), otherPerson});
    }
    if (!history.labelled) {
      history.labelled = true;
      if (history.entered) (history.atStart ? latenciesAtStart_ : latencies_).push_back(history.framesWaiting);
    }
    history.lastLabel = label;
    personOfLabelSince_[label] = person;
  }
  report_.maxPeopleInView = std::max(report_.maxPeopleInView, inView);
}

void Scorer::scoreFalseUsers() {
  for (uint16_t label : seenLabels_) {
    const uint32_t pixels = labelPixels_[label];
    if (personOfLabel_.count(label) != 0 || pixels < settings_.minLabelPixels) continue;
    // Doubling avoids a rounded half: 100 moved pixels in a label of 200 are enough.
    const bool onMovedObject = 2 * labelOnMoved_[label] >= pixels;
    ++report_.falseUsers;
    if (onMovedObject) ++report_.falseUsersOnMovedObjects;
    faults_.falseUsers.push_back({label, pixels, onMovedObject});
  }
}

// A floor is judged wherever it is reported and some of it shows; it must be
// reported while enough of it shows.
void Scorer::scoreFloor(const TruthFrame& truth, const FloorPlane* reported) {
  // At the default share of 0.1, a 640 x 480 picture must show 30720 floor pixels before a missing
  // report counts.
  const bool mustShow = truth.floorPixels >= settings_.minFloorShare * width_ * height_;
  if (reported == nullptr) {
    if (mustShow) {
      ++report_.floorMissedFrames;
      faults_.floor = FrameFaults::Floor::missed;
    }
    return;
  }
  if (truth.floorPixels == 0) {
    ++report_.floorFalseFrames;
    faults_.floor = FrameFaults::Floor::reportedWithoutFloor;
    return;
  }
  ++report_.floorFrames;
  const FloorPlane& plane = truth.floor;
  const double cosine =
      dot(plane.normal, reported->normal) / (length(plane.normal) * length(reported->normal));
  // Rounding can push the cosine of parallel normals just past 1, where acos would return NaN.
  const double angle = std::acos(std::clamp(cosine, -1.0, 1.0)) * kDegreesPerRadian;
  // Heights are compared rather than points, since two descriptions of the same plane may pick
  // different points on it.
  const double offset = std::fabs(cameraHeight(*reported) - cameraHeight(plane));
  report_.maxFloorAngle = std::max(report_.maxFloorAngle, angle);
  report_.maxFloorOffset = std::max(report_.maxFloorOffset, offset);
  floorAngleSum_ += angle;
  floorOffsetSum_ += offset;
  faults_.floorAngle = angle;
  faults_.floorOffset = offset;
  if (angle > settings_.maxFloorAngle || offset > settings_.maxFloorOffset) {
    ++report_.floorOffFrames;
    faults_.floor = FrameFaults::Floor::off;
  }
}

// Means and maxima stay 0 when there is nothing to take them over.
Report Scorer::report() const {
  Report report = report_;
  if (report.floorFrames > 0) {
    report.meanFloorAngle = floorAngleSum_ / report.floorFrames;
    report.meanFloorOffset = floorOffsetSum_ / report.floorFrames;
  }
  report.maxFramesToLabel = maxOf(latencies_);
  report.maxFramesToLabelAtStart = maxOf(latenciesAtStart_);
  if (!latencies_.empty()) {
    report.meanFramesToLabel = std::accumulate(latencies_.begin(), latencies_.end(), 0.0) / latencies_.size();
  }
  for (const auto& [person, history] : people_) {
    // People who never showed minEnteredPixels are left out, as their wait never began.
    if (history.entered && !history.labelled) ++report.peopleNeverLabelled;
  }
  return report;
}

void printReport(const Report& r, const char* title) {
  std::printf("%s\n", title);
  // uint64_t need not be unsigned long long, which %llu requires, hence the casts.
  std::printf("  frames                 %llu\n", static_cast<unsigned long long>(r.frames));
  std::printf("  people to find         %llu (at most %d in one frame)\n",
              static_cast<unsigned long long>(r.truthPeople), r.maxPeopleInView);
  std::printf("  matched                %llu\n", static_cast<unsigned long long>(r.matches));
  std::printf("  misses                 %llu\n", static_cast<unsigned long long>(r.misses));
  std::printf("  false users            %llu (%llu on moved objects)\n",
              static_cast<unsigned long long>(r.falseUsers),
              static_cast<unsigned long long>(r.falseUsersOnMovedObjects));
  std::printf("  identity switches      %llu\n", static_cast<unsigned long long>(r.switches));
  std::printf("  MOTA                   %.4f\n", r.mota());
  std::printf("  floor frames           %llu (missed %llu, false %llu, off %llu)\n",
              static_cast<unsigned long long>(r.floorFrames),
              static_cast<unsigned long long>(r.floorMissedFrames),
              static_cast<unsigned long long>(r.floorFalseFrames),
              static_cast<unsigned long long>(r.floorOffFrames));
  std::printf("  floor normal error     %.3f deg max, %.3f deg mean\n", r.maxFloorAngle,
              r.meanFloorAngle);
  std::printf("  floor offset error     %.1f mm max, %.1f mm mean\n", r.maxFloorOffset,
              r.meanFloorOffset);
  std::printf("  frames to first label  %d max, %.2f mean entering; %d max of those there at the start;"
              " %d never labelled\n",
              r.maxFramesToLabel, r.meanFramesToLabel, r.maxFramesToLabelAtStart, r.peopleNeverLabelled);
}

}  // namespace crowdscope::evaluate
