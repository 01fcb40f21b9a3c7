#include "head_finder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "floor_axes.h"

namespace crowdscope::people {
namespace {

// The counting sort's buckets: 1 cm of height each, up to 4 m above the floor.
constexpr float kBucketHeight = 10.0f;
constexpr int kBuckets = 400;

int bucketOf(float height) {
  const int fromTop = static_cast<int>((kBuckets * kBucketHeight - height) / kBucketHeight);
  return std::clamp(fromTop, 0, kBuckets - 1);
}

}  // namespace

HeadFinder::HeadFinder(const Projection& projection, size_t maxRuns, HeadSettings settings)
    : projection_(projection),
      settings_(settings),
      bucketStart_(kBuckets + 1),
      rowFirst_(static_cast<size_t>(projection.height()) + 1) {
  for (auto* perRun : {&height_, &u_, &v_, &crown_, &flat_}) perRun->reserve(maxRuns);
  for (auto* perRun : {&order_, &neighbourStart_, &parent_, &top_, &crownRun_}) perRun->reserve(maxRuns + 1);
  neighbours_.reserve(2 * maxRuns);  // each link twice; at most one link per pixel
  area_.reserve(maxRuns);
  heads_.reserve(maxRuns);
  sorted_.reserve(maxRuns);
  first_.reserve(maxRuns);
  componentTop_.reserve(maxRuns);
  count_.reserve(maxRuns);
}

void HeadFinder::find(const uint16_t* depth, const std::vector<Run>& runs,
                      const std::vector<RunLink>& links, size_t componentCount, const Plane& floor) {
  depth_ = depth;
  runs_ = &runs;
  up_ = floor.normal;
  heads_.clear();
  placeRuns(runs, floor);
  sortByHeight(runs.size());
  gatherNeighbours(links, runs.size());
  climbDown(runs, componentCount);
  groupByComponent(componentCount);
}

void HeadFinder::placeRuns(const std::vector<Run>& runs, const Plane& floor) {
  std::fill(rowFirst_.begin(), rowFirst_.end(), static_cast<int32_t>(runs.size()));
  for (size_t i = runs.size(); i-- > 0;) rowFirst_[runs[i].row] = static_cast<int32_t>(i);
  for (size_t row = rowFirst_.size() - 1; row-- > 0;) rowFirst_[row] = std::min(rowFirst_[row], rowFirst_[row + 1]);
  const FloorAxes axes(&floor);
  height_.resize(runs.size());
  u_.resize(runs.size());
  v_.resize(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    const Vec3 point = runs[i].meanPoint(projection_);
    height_[i] = floor.signedDistance(point);
    u_[i] = dot(point, axes.u);
    v_[i] = dot(point, axes.v);
  }
}

void HeadFinder::sortByHeight(size_t runCount) {
  std::fill(bucketStart_.begin(), bucketStart_.end(), 0u);
  for (size_t i = 0; i < runCount; ++i) ++bucketStart_[bucketOf(height_[i]) + 1];
  for (int b = 0; b < kBuckets; ++b) bucketStart_[b + 1] += bucketStart_[b];
  order_.resize(runCount);
  for (size_t i = 0; i < runCount; ++i) order_[bucketStart_[bucketOf(height_[i])]++] = static_cast<int32_t>(i);
}

// The links as a list of neighbours per run.
void HeadFinder::gatherNeighbours(const std::vector<RunLink>& links, size_t runCount) {
  neighbourStart_.assign(runCount + 1, 0);
  for (const RunLink& link : links) {
    ++neighbourStart_[link.above + 1];
    ++neighbourStart_[link.below + 1];
  }
  for (size_t i = 0; i < runCount; ++i) neighbourStart_[i + 1] += neighbourStart_[i];
  neighbours_.resize(2 * links.size());
  // top_ serves as each run's fill position for now.
  top_.assign(neighbourStart_.begin(), neighbourStart_.end() - 1);
  for (const RunLink& link : links) {
    neighbours_[top_[link.above]++] = link.below;
    neighbours_[top_[link.below]++] = link.above;
  }
}

int32_t HeadFinder::findSet(int32_t run) {
  while (parent_[run] != run) {
    parent_[run] = parent_[parent_[run]];  // path halving
    run = parent_[run];
  }
  return run;
}

void HeadFinder::climbDown(const std::vector<Run>& runs, size_t componentCount) {
  parent_.assign(runs.size(), -1);
  area_.resize(runs.size());
  crown_.resize(runs.size());
  crownRun_.resize(runs.size());
  flat_.resize(runs.size());
  const float focal = projection_.focalLength();
  // Read in their order here, the runs stay out of the climb, which visits
  // them by height: all over the memory.
  for (size_t run = 0; run < runs.size(); ++run) {
    area_[run] = runs[run].area(projection_);
    crown_[run] = runs[run].pixels() * runs[run].meanDepth() / focal;
  }
  for (const int32_t run : order_) {
    parent_[run] = run;
    top_[run] = run;
    flat_[run] = crown_[run];
    crownRun_[run] = run;
    for (int32_t n = neighbourStart_[run]; n < neighbourStart_[run + 1]; ++n) {
      const int32_t neighbour = neighbours_[n];
      if (parent_[neighbour] < 0) continue;  // lower, not taken yet
      const int32_t a = findSet(run);
      const int32_t b = findSet(neighbour);
      if (a == b) continue;
      const bool aHigher = height_[top_[a]] >= height_[top_[b]];
      const int32_t higher = aHigher ? a : b;
      const int32_t lower = aHigher ? b : a;
      judge(lower, higher, run, runs);
      parent_[lower] = higher;
      area_[higher] += area_[lower];
      const float below = height_[top_[higher]] - height_[top_[lower]];
      if (below <= settings_.crownDepth && crown_[lower] > crown_[higher]) {
        crown_[higher] = crown_[lower];
        crownRun_[higher] = crownRun_[lower];
      }
      if (below <= settings_.flatDepth.at(runs[top_[higher]].meanDepth())) {
        flat_[higher] = std::max(flat_[higher], flat_[lower]);
      }
    }
  }
  // What never met a higher top is the top of its component.
  componentTop_.assign(componentCount, -1);
  for (size_t run = 0; run < runs.size(); ++run) {
    const int32_t set = static_cast<int32_t>(run);
    if (parent_[set] != set) continue;
    componentTop_[runs[set].component] = set;
    if (!looksLikeHead(set, true, runs)) continue;
    if (apartFromHigherHeads(set, runs[top_[set]].component, -1)) {
      addHead(set, std::numeric_limits<float>::infinity(), runs);
    }
  }
}

// The top of a group of runs is a head if it is high enough, has enough body
// below it and nothing close above it. A component's own top must also be
// narrow: a broad shoulder seen from behind, apart from its head in depth, is
// as high as a head and has nothing above it. (Where a lower top meets a
// higher one, its rise says enough; runs there may bridge two heads.)
bool HeadFinder::looksLikeHead(int32_t set, bool componentTop, const std::vector<Run>& runs) const {
  const int32_t top = top_[set];
  return height_[top] >= settings_.minHeight && area_[set] >= settings_.minArea &&
         (!componentTop || crown_[set] <= settings_.maxCrownWidth) && isOpenAbove(runs[top], runs);
}

// The lower group's top is a head of its own if it looks like one, rises far
// enough above the run where the two groups meet and stands apart from the
// heads above it.
void HeadFinder::judge(int32_t lowerSet, int32_t higherSet, int32_t meeting, const std::vector<Run>& runs) {
  const int32_t top = top_[lowerSet];
  const float rise = height_[top] - height_[meeting];
  if (rise < settings_.minRise.at(runs[top].meanDepth()) || !looksLikeHead(lowerSet, false, runs)) return;
  if (apartFromHigherHeads(lowerSet, runs[top].component, higherSet)) addHead(lowerSet, rise, runs);
}

// Whether the picture shows, right above a top run, only surfaces well behind
// it or of its own body, over most of its columns. Above a head lies the room
// or someone farther away (or, seen from above, the rest of the head); a
// surface of another component at its depth or nearer is more of the body (a
// torso that noise cut apart from its lower half) or what it disappears behind
// (a torso's curved lower edge over the top of a leg).
bool HeadFinder::isOpenAbove(const Run& run, const std::vector<Run>& runs) const {
  return 2 * viewAbove(run, runs, settings_.coverReach).covered <= run.pixels();
}

// What goes on above must be wider than the sensor's specks and the jitter of
// outlines: half the narrowest head.
bool HeadFinder::goesOnAbove(const Head& head) const {
  const Run& crown = (*runs_)[head.crownRun];
  const ViewAbove view = viewAbove(crown, *runs_, settings_.headReach);
  const float minWidth = 0.5f * settings_.minCrownWidth * projection_.focalLength() / crown.meanDepth();
  return view.covered > view.clear && view.covered >= minWidth;
}

// Column by column, up to reach above a run: the columns that show a surface
// of another component at its depth or nearer, and those that show, but for
// missing readings and its own body, only surfaces well behind it.
HeadFinder::ViewAbove HeadFinder::viewAbove(const Run& run, const std::vector<Run>& runs, float reach) const {
  const float z = run.meanDepth();
  const float clearLimit = z + settings_.clearance.at(z);
  const int rows = std::max(1, static_cast<int>(reach * projection_.focalLength() / z));
  const int width = projection_.width();
  ViewAbove view;
  for (int column = run.begin; column < run.end; ++column) {
    const uint16_t* reading = depth_ + static_cast<size_t>(run.row) * width + column;
    bool behind = false;
    bool covered = false;
    for (int row = run.row - 1; row >= 0 && row >= run.row - rows && !covered; --row) {
      reading -= width;
      if (*reading == 0) continue;
      if (*reading >= clearLimit) {
        behind = true;
      } else {
        covered = componentAt(runs, row, column) != run.component;
      }
    }
    view.covered += covered;
    view.clear += behind && !covered;
  }
  return view;
}

// Whether, along its row, past either end of a run (within a head's half
// width: the sensor drops readings along outlines, and the projector's shadow
// lies beside what is in front) the first reading is in front of it, or the
// picture ends before any.
bool HeadFinder::endsAtSomethingInFront(const Run& run) const {
  const float z = run.meanDepth();
  const float frontLimit = z - settings_.clearance.at(z) - settings_.bodyDepth;
  const int reach = std::max(1, static_cast<int>(settings_.besideReach * projection_.focalLength() / z));
  const uint16_t* row = depth_ + static_cast<size_t>(run.row) * projection_.width();
  const auto hiddenBeyond = [&](int column, int step) {
    for (int i = 0; i < reach; ++i, column += step) {
      if (column < 0 || column >= projection_.width()) return true;
      if (row[column] != 0) return row[column] < frontLimit;
    }
    return false;
  };
  return hiddenBeyond(run.begin - 1, -1) || hiddenBeyond(run.end, 1);
}

// Column by column above the crown: hidden unless another surface shows within
// a head's height, after a gap of missing readings shorter than half of it (the
// sensor drops a few along every outline). A head's width of hidden columns
// side by side may hide one. Something nearer there does not count: it is as
// likely a piece of the same person (a broad one's other half) as what hides
// a head.
bool HeadFinder::mayHideHead(int32_t component) const {
  const int32_t set = componentTop_[component];
  if (set < 0) return false;
  const Run& run = (*runs_)[crownRun_[set]];
  const float pixelsPerMillimetre = projection_.focalLength() / run.meanDepth();
  const int rows = std::max(1, static_cast<int>(settings_.headReach * pixelsPerMillimetre));
  const int headWidth = std::max(1, static_cast<int>(settings_.minCrownWidth * pixelsPerMillimetre));
  const int width = projection_.width();
  int hiddenSideBySide = 0;
  for (int column = run.begin; column < run.end; ++column) {
    const uint16_t* reading = depth_ + static_cast<size_t>(run.row) * width + column;
    bool open = false;
    int missing = 0;
    for (int row = run.row - 1; row >= 0 && row >= run.row - rows; --row) {
      reading -= width;
      if (*reading == 0) {
        ++missing;
      } else if (componentAt(*runs_, row, column) == component) {
        missing = 0;
      } else {
        open = 2 * missing < rows;
        break;
      }
    }
    hiddenSideBySide = open ? 0 : hiddenSideBySide + 1;
    if (hiddenSideBySide >= headWidth) return true;
  }
  return false;
}

// The component of the run that holds a pixel, or -1.
int32_t HeadFinder::componentAt(const std::vector<Run>& runs, int row, int column) const {
  for (int32_t r = rowFirst_[row]; r < rowFirst_[row + 1]; ++r) {
    if (runs[r].begin <= column && column < runs[r].end) return runs[r].component;
  }
  return -1;
}

// A top close to a higher one along the floor is part of the same person (a
// hand raised beside the head, the other shoulder), unless the higher one is
// narrower than a head and this one is not: a head below raised hands.
bool HeadFinder::apartFromHigherHeads(int32_t set, int32_t component, int32_t higherSet) const {
  const int32_t run = top_[set];
  const float limit = settings_.minSeparation * settings_.minSeparation;
  const bool headWide = crown_[set] >= settings_.minCrownWidth;
  const auto outweighs = [&](float u, float v, float crown) {
    const float du = u_[run] - u;
    const float dv = v_[run] - v;
    return du * du + dv * dv < limit && (!headWide || crown >= settings_.minCrownWidth);
  };
  if (higherSet >= 0 && outweighs(u_[top_[higherSet]], v_[top_[higherSet]], crown_[higherSet])) return false;
  for (const Head& head : heads_) {
    if (head.component == component && outweighs(head.u, head.v, head.crown)) return false;
  }
  return true;
}

void HeadFinder::addHead(int32_t set, float rise, const std::vector<Run>& runs) {
  const int32_t top = top_[set];
  const bool cut = runs[top].begin == 0 || runs[top].end == projection_.width();
  // Only a crown too narrow for a head needs to know (see isHeadWide).
  const bool occluded = crown_[set] < settings_.minCrownWidth && endsAtSomethingInFront(runs[crownRun_[set]]);
  heads_.push_back({runs[top].component, top, crownRun_[set], runs[top].meanPoint(projection_), u_[top], v_[top],
                    height_[top], area_[set], rise, cut, occluded, crown_[set], flat_[set]});
}

BodyBelow HeadFinder::measureBody(const Head& head) const {
  const std::vector<Run>& runs = *runs_;
  BodyBelow body;
  const float reach = settings_.bodyReach * head.height;
  const float shoulderTop = settings_.shoulderTop * head.height;
  const float shoulderBottom = settings_.shoulderBottom * head.height;
  const float focal = projection_.focalLength();
  for (size_t i = 0; i < runs.size(); ++i) {
    const float du = u_[i] - head.u;
    const float dv = v_[i] - head.v;
    if (du * du + dv * dv > reach * reach) continue;
    const float width = runs[i].pixels() * runs[i].meanDepth() / focal;
    if (std::fabs(height_[i] - head.height) <= settings_.crownDepth) body.crown = std::max(body.crown, width);
    if (height_[i] > head.height) continue;
    if (height_[i] >= shoulderBottom && height_[i] <= shoulderTop) body.shoulders = std::max(body.shoulders, width);
    body.lowest = std::min(body.lowest, height_[i]);
    body.atBottom = body.atBottom || runs[i].row == projection_.height() - 1;
  }
  return body;
}

bool HeadFinder::isSeenFromAbove(const Head& head) const {
  const float distance = std::sqrt(dot(head.point, head.point));
  return -dot(head.point, up_) > distance * std::sin(settings_.steepView * 3.14159265f / 180.0f);
}

// Over the runs of the head's component within flatDepth of its top and
// within a head's reach of it along the floor: how much nearer the middle
// third of each run lies than its outer thirds (the end readings left out:
// the sensor mixes the surface with what lies behind along an outline).
bool HeadFinder::bulges(const Head& head) const {
  const std::vector<Run>& runs = *runs_;
  const float reach = settings_.minSeparation;
  const float flatDepth = settings_.flatDepth.at(head.point.z);
  double middle = 0, outer = 0;
  int middleCount = 0, outerCount = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    const Run& run = runs[i];
    const float du = u_[i] - head.u;
    const float dv = v_[i] - head.v;
    if (run.component != head.component || head.height - height_[i] > flatDepth ||
        du * du + dv * dv > reach * reach || run.pixels() < 5) {
      continue;
    }
    const int begin = run.begin + 1;
    const int end = run.end - 1;
    const int third = (end - begin) / 3;
    const uint16_t* row = depth_ + static_cast<size_t>(run.row) * projection_.width();
    for (int column = begin; column < end; ++column) {
      if (row[column] == 0) continue;
      const bool inMiddle = column >= begin + third && column < end - third;
      (inMiddle ? middle : outer) += row[column];
      ++(inMiddle ? middleCount : outerCount);
    }
  }
  if (middleCount == 0 || outerCount == 0) return false;
  const float bulge = static_cast<float>(outer / outerCount - middle / middleCount);
  const float z = head.point.z * 1e-3f;
  const float noise = settings_.shapeRange.noisePerSquareMetre * z * z *
                      std::sqrt(1.0f / middleCount + 1.0f / outerCount);
  return bulge >= settings_.minBulgeShare * head.crown && bulge >= settings_.bulgeInNoise * noise;
}

// A counting sort by component; within one, highest first.
void HeadFinder::groupByComponent(size_t componentCount) {
  count_.assign(componentCount, 0);
  first_.resize(componentCount);
  for (const Head& head : heads_) ++count_[head.component];
  int position = 0;
  for (size_t c = 0; c < componentCount; ++c) {
    first_[c] = position;
    position += count_[c];
  }
  sorted_.resize(heads_.size());
  // first_ serves as each component's fill position, then steps back.
  for (const Head& head : heads_) sorted_[first_[head.component]++] = head;
  for (size_t c = 0; c < componentCount; ++c) {
    first_[c] -= count_[c];
    const auto begin = sorted_.begin() + first_[c];
    std::sort(begin, begin + count_[c], [](const Head& a, const Head& b) { return a.height > b.height; });
  }
  heads_.swap(sorted_);
}

}  // namespace crowdscope::people
