#include "scorer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <tuple>

namespace crowdscope::evaluate {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const Vec3& v) { return std::sqrt(dot(v, v)); }

// Height of the camera (the origin) above a plane whose normal points up.
double cameraHeight(const FloorPlane& plane) {
  return -dot(plane.normal, plane.point) / length(plane.normal);
}

}  // namespace

Scorer::Scorer(int width, int height, ScorerSettings settings)
    : width_(width), height_(height), settings_(settings), labelPixels_(65536), personPixels_(65536) {}

// A whole body, big enough to be found, at least minVisibleShare of it in view.
bool Scorer::hasFullyEntered(const PersonInView& person) const {
  const uint32_t visible = personPixels_[person.id];
  return person.whole && visible >= settings_.minTruthPixels &&
         visible >= settings_.minVisibleShare * person.silhouette;
}

void Scorer::addFrame(const uint16_t* labels, const uint16_t* personIds,
                      const std::vector<PersonInView>& people, const FloorPlane& truthFloor,
                      bool floorShows, const FloorPlane* reportedFloor) {
  ++report_.frames;
  scoreFloor(truthFloor, floorShows, reportedFloor);

  std::vector<uint16_t> seenLabels;
  std::vector<uint16_t> seenPeople;
  overlap_.clear();
  const size_t pixels = static_cast<size_t>(width_) * height_;
  for (size_t i = 0; i < pixels; ++i) {
    const uint16_t label = labels[i];
    const uint16_t person = personIds[i];
    if (label != 0 && labelPixels_[label]++ == 0) seenLabels.push_back(label);
    if (person != 0 && personPixels_[person]++ == 0) seenPeople.push_back(person);
    if (label != 0 && person != 0) ++overlap_[uint32_t(label) << 16 | person];
  }

  // Candidate pairs, best overlap first; each label and person used once.
  std::vector<std::tuple<double, uint16_t, uint16_t>> pairs;
  for (const auto& [key, shared] : overlap_) {
    const uint16_t label = key >> 16;
    const uint16_t person = key & 0xffff;
    const double iou = double(shared) / (labelPixels_[label] + personPixels_[person] - shared);
    if (iou >= settings_.minOverlap) pairs.emplace_back(iou, label, person);
  }
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a > b; });
  std::map<uint16_t, uint16_t> labelOfPerson;
  std::map<uint16_t, uint16_t> personOfLabel;
  for (const auto& [iou, label, person] : pairs) {
    if (labelOfPerson.count(person) != 0 || personOfLabel.count(label) != 0) continue;
    labelOfPerson[person] = label;
    personOfLabel[label] = person;
  }

  // The delay's clock starts when a person has fully entered; someone labelled
  // before that has waited no frame.
  for (const PersonInView& person : people) {
    PersonHistory& history = people_[person.id];
    if (history.entered || !hasFullyEntered(person)) continue;
    history.entered = true;
    if (history.labelled) latencies_.push_back(0);
  }

  for (uint16_t person : seenPeople) {
    const bool expected = personPixels_[person] >= settings_.minTruthPixels;
    PersonHistory& history = people_[person];
    auto match = labelOfPerson.find(person);
    if (match == labelOfPerson.end()) {
      if (expected) {
        ++report_.truthPeople;
        ++report_.misses;
        if (history.entered && !history.labelled) ++history.framesWaiting;
      }
      continue;
    }
    if (expected) {
      ++report_.truthPeople;
      ++report_.matches;
    }
    if (!history.labelled) {
      history.labelled = true;
      if (history.entered) latencies_.push_back(history.framesWaiting);
    } else if (history.lastLabel != match->second) {
      ++report_.switches;
    }
    history.lastLabel = match->second;
  }
  for (uint16_t label : seenLabels) {
    if (personOfLabel.count(label) == 0 && labelPixels_[label] >= settings_.minLabelPixels) {
      ++report_.falseUsers;
    }
  }

  for (uint16_t label : seenLabels) labelPixels_[label] = 0;
  for (uint16_t person : seenPeople) personPixels_[person] = 0;
}

void Scorer::scoreFloor(const FloorPlane& truth, bool shows, const FloorPlane* reported) {
  if (!shows) {
    if (reported != nullptr) ++report_.floorFalseFrames;
    return;
  }
  if (reported == nullptr) {
    ++report_.floorMissedFrames;
    return;
  }
  ++report_.floorFrames;
  const double cosine =
      dot(truth.normal, reported->normal) / (length(truth.normal) * length(reported->normal));
  const double angle = std::acos(std::clamp(cosine, -1.0, 1.0)) * kDegreesPerRadian;
  const double offset = std::fabs(cameraHeight(*reported) - cameraHeight(truth));
  report_.maxFloorAngle = std::max(report_.maxFloorAngle, angle);
  report_.maxFloorOffset = std::max(report_.maxFloorOffset, offset);
  floorAngleSum_ += angle;
  floorOffsetSum_ += offset;
}

Report Scorer::report() const {
  Report report = report_;
  if (report.floorFrames > 0) {
    report.meanFloorAngle = floorAngleSum_ / report.floorFrames;
    report.meanFloorOffset = floorOffsetSum_ / report.floorFrames;
  }
  if (!latencies_.empty()) {
    report.maxFramesToLabel = *std::max_element(latencies_.begin(), latencies_.end());
    report.meanFramesToLabel =
        std::accumulate(latencies_.begin(), latencies_.end(), 0.0) / latencies_.size();
  }
  for (const auto& [person, history] : people_) {
    if (history.entered && !history.labelled) ++report.peopleNeverLabelled;
  }
  return report;
}

void printReport(const Report& r, const char* title) {
  std::printf("%s\n", title);
  std::printf("  frames                 %llu\n", static_cast<unsigned long long>(r.frames));
  std::printf("  people to find         %llu\n", static_cast<unsigned long long>(r.truthPeople));
  std::printf("  matched                %llu\n", static_cast<unsigned long long>(r.matches));
  std::printf("  misses                 %llu\n", static_cast<unsigned long long>(r.misses));
  std::printf("  false users            %llu\n", static_cast<unsigned long long>(r.falseUsers));
  std::printf("  identity switches      %llu\n", static_cast<unsigned long long>(r.switches));
  std::printf("  MOTA                   %.4f\n", r.mota());
  std::printf("  floor frames           %llu (missed %llu, false %llu)\n",
              static_cast<unsigned long long>(r.floorFrames),
              static_cast<unsigned long long>(r.floorMissedFrames),
              static_cast<unsigned long long>(r.floorFalseFrames));
  std::printf("  floor normal error     %.3f deg max, %.3f deg mean\n", r.maxFloorAngle,
              r.meanFloorAngle);
  std::printf("  floor offset error     %.1f mm max, %.1f mm mean\n", r.maxFloorOffset,
              r.meanFloorOffset);
  std::printf("  frames to first label  %d max, %.2f mean, %d never labelled (from fully entering)\n",
              r.maxFramesToLabel, r.meanFramesToLabel, r.peopleNeverLabelled);
}

}  // namespace crowdscope::evaluate
