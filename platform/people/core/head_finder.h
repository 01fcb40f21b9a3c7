// Finds the people in the foreground by their heads.
//
// Above the floor, each person's body rises to one top, their head. People
// who touch in the picture make one component, but its surface still rises to
// one top per person: a child's head beside an adult's shoulder, the head of
// someone behind over the shoulder of someone in front. A top counts as a head
// when it is high enough for a person, narrow (a broad shoulder or the top of
// a box is not), rises far enough above where its body meets a higher one (a
// bump of noise does not), and stands apart on the floor from the higher heads
// of its component (a hand raised beside one's own head does not, but a head
// below raised hands, which are narrower than a head, does). And a head is a
// real top: what the picture shows right above it lies well behind it. A top
// with something nearer right above it is where a body disappears behind that
// thing (a leg behind the torso, a person behind a counter's edge), and says
// nothing of where the body ends.
//
// The runs are taken from the highest down, each joining the runs it touches
// (union-find); where two groups meet, the lower top is judged. This is the
// persistence of the height's peaks over the runs: linear in the runs, and
// indifferent to the camera's view (from the side, heads are the top of the
// silhouette; from above, the nearest blobs).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "depth_tolerance.h"
#include "projection.h"
#include "segmenter.h"
#include "vec3.h"

namespace crowdscope::people {

// How far away a head's shape can still be told: where the depth noise
// (standard deviation of a structured-light sensor: noisePerSquareMetre times
// the depth in metres squared) is reliefInNoise times smaller than a head's
// relief. Farther away noise blurs it.
struct HeadShapeRange {
  float noisePerSquareMetre = 1.6f;
  float headRelief = 100.0f;
  float reliefInNoise = 1.5f;

  float maxDepth() const { return 1000.0f * std::sqrt(headRelief / (reliefInNoise * noisePerSquareMetre)); }
};

struct HeadSettings {
  float minHeight = 850.0f;    // millimetres above the floor; a child of 0.9 m and up
  // How far a top must rise above the run where its body meets a higher one's:
  // more than the noise of the runs' heights at its depth.
  DepthTolerance minRise{100.0f, 2.0f};
  float minSeparation = 250.0f;  // millimetres along the floor between two heads of one component
  double minArea = 0.01;         // square metres facing the camera below a top, for a head
  // A head is narrow near its top (a shoulder or a box is not): the widest run
  // within crownDepth below the top.
  float crownDepth = 100.0f;
  float minCrownWidth = 100.0f;  // narrower is a hand or an arm
  float maxCrownWidth = 350.0f;
  // A head rounds off toward its top: right at the top (within flatDepth, the
  // noise of a run's mean height) it is at most maxFlatShare as wide as its
  // crown. The top of a box, a pillar or an arm held out is as wide at once.
  DepthTolerance flatDepth{10.0f, 0.6f};
  float maxFlatShare = 0.85f;
  // Seen from above (the line of sight steeper than steepView below the
  // horizontal), the runs cross a head's dome and look flat; but the rows
  // right at its top (within flatDepth) bulge toward the camera: the middle
  // third of a row lies nearer than its outer thirds. It counts where it is
  // at least minBulgeShare of the crown and bulgeInNoise times the noise of
  // those means (the shape range's noise). The top of a box, a table or a
  // bin is flat there (their edges, a bin's curved side below its rim, bulge
  // too, but lie lower).
  float steepView = 45.0f;  // degrees
  float minBulgeShare = 0.04f;
  float bulgeInNoise = 4.0f;
  // The sensor's noise, and how far a head's rounding can be told at all (the
  // start-up search goes by shoulders alone beyond).
  HeadShapeRange shapeRange;
  // Below a head of height H, its body: within bodyReach * H of it along the
  // floor; its shoulders between shoulderBottom * H and shoulderTop * H.
  float bodyReach = 0.3f;
  float shoulderTop = 0.88f;
  float shoulderBottom = 0.65f;
  DepthTolerance clearance{100.0f, 4.0f};  // how far behind a head what lies above it is
  float coverReach = 100.0f;               // millimetres above a top where that is looked at
  // Beside a crown, within a head's half width, a reading nearer by the
  // clearance and a body's depth is someone or something in front, which may
  // hide part of the head (nearer by less may be the same person's own head
  // or arm).
  float besideReach = 100.0f;
  float bodyDepth = 300.0f;
  // Above a body's top, as far as a head's height: where readings are missing
  // (black hair and what lies beyond the sensor's range give none) the head
  // may be hidden.
  float headReach = 250.0f;
};

struct Head {
  int32_t component;
  int32_t run;   // the top run
  int32_t crownRun;  // its widest run within crownDepth of the top
  Vec3 point;    // real-world mean point of the top run
  float u, v;    // that point on the floor's axes
  float height;  // above the floor
  double area;   // square metres of the runs below the top, before it met a higher one
                 // (for a component's top: of the whole component)
  float rise;    // above the run where it met a higher one (infinite for a component's top)
  bool cut;      // on a side edge of the picture, so what lies beyond may be higher
  bool occluded; // its crown, narrower than a head, ends at something in front that may hide the rest
  float crown;   // millimetres across its widest run within crownDepth of the top
  float flat;    // the same within flatDepth: a head rounds off toward its top, a box or an arm does not
};

// What the picture shows below a head, of any component (a head often stands
// apart from its torso in depth): see HeadFinder::measureBody.
struct BodyBelow {
  float crown = 0;           // millimetres across the widest run within crownDepth of the head's height
  float shoulders = 0;       // millimetres across the widest run at shoulder height
  float lowest = 1e9f;       // height above the floor of the lowest run
  bool atBottom = false;     // reaching the bottom of the picture
};

class HeadFinder {
 public:
  HeadFinder(const Projection& projection, size_t maxRuns, HeadSettings settings = {});

  // depth is the frame the runs were found in.
  void find(const uint16_t* depth, const std::vector<Run>& runs, const std::vector<RunLink>& links,
            size_t componentCount, const Plane& floor);

  // Grouped by component, each group highest first.
  const std::vector<Head>& heads() const { return heads_; }
  // The heads of one component: heads()[first(c)] to heads()[first(c) + count(c) - 1].
  int first(int32_t component) const { return first_[component]; }
  int count(int32_t component) const { return count_[component]; }

  // The body below a head, from the runs of the frame the heads were found in
  // (which must still be there). It looks at every run: for the few heads
  // that need it.
  BodyBelow measureBody(const Head& head) const;

  // Whether a top is as wide as a head, not a hand or an arm.
  bool isHeadWide(const Head& head) const { return head.crown >= settings_.minCrownWidth; }
  // Whether the picture may hide the head of a component's body: right above
  // its top, over a head's width, it shows no readings.
  bool mayHideHead(int32_t component) const;
  // Whether right above a top's crown, within a head's height and across
  // missing readings, more columns (and more than a few) show something not
  // well behind it than only what lies well behind: a body going on above a
  // stretch that reads nothing (legs below a dark top), so the top is no
  // person's own.
  bool goesOnAbove(const Head& head) const;
  // Whether a top rounds off as a head seen from the side does (see
  // HeadSettings::maxFlatShare), or, seen from above, where a head's runs
  // cross its dome and may look flat, bulges toward the camera.
  bool isRound(const Head& head) const {
    return head.flat <= settings_.maxFlatShare * head.crown || (isSeenFromAbove(head) && bulges(head));
  }

  const HeadSettings& settings() const { return settings_; }

 private:
  bool isSeenFromAbove(const Head& head) const;
  bool bulges(const Head& head) const;
  void placeRuns(const std::vector<Run>& runs, const Plane& floor);
  void sortByHeight(size_t runCount);
  void gatherNeighbours(const std::vector<RunLink>& links, size_t runCount);
  void climbDown(const std::vector<Run>& runs, size_t componentCount);
  bool looksLikeHead(int32_t set, bool componentTop, const std::vector<Run>& runs) const;
  void judge(int32_t lowerSet, int32_t higherSet, int32_t meeting, const std::vector<Run>& runs);
  bool apartFromHigherHeads(int32_t set, int32_t component, int32_t higherSet) const;
  struct ViewAbove {
    int covered = 0;  // columns
    int clear = 0;
  };
  ViewAbove viewAbove(const Run& run, const std::vector<Run>& runs, float reach) const;
  bool isOpenAbove(const Run& run, const std::vector<Run>& runs) const;
  bool endsAtSomethingInFront(const Run& run) const;
  int32_t componentAt(const std::vector<Run>& runs, int row, int column) const;
  void addHead(int32_t set, float rise, const std::vector<Run>& runs);
  void groupByComponent(size_t componentCount);
  int32_t findSet(int32_t run);

  const Projection& projection_;
  HeadSettings settings_;
  const uint16_t* depth_ = nullptr;
  Vec3 up_;  // the floor's normal
  const std::vector<Run>* runs_ = nullptr;
  // Per run: its height above the floor and its place on the floor's axes.
  std::vector<float> height_, u_, v_;
  std::vector<int32_t> order_;           // runs, highest first
  std::vector<uint32_t> bucketStart_;    // counting sort by height
  std::vector<int32_t> rowFirst_;        // per row, its first run (and one past the last row)
  std::vector<int32_t> neighbourStart_;  // per run, into neighbours_
  std::vector<int32_t> neighbours_;
  // Union-find over the runs taken so far (-1: not yet taken), each set with
  // its highest run and the area of its runs.
  std::vector<int32_t> parent_;
  std::vector<int32_t> top_;
  std::vector<double> area_;
  std::vector<float> crown_;  // widest run, millimetres, within crownDepth of the top
  std::vector<float> flat_;   // the same within flatDepth
  std::vector<int32_t> crownRun_;      // that widest run
  std::vector<int32_t> componentTop_;  // per component, the set of its top
  std::vector<Head> heads_;
  std::vector<Head> sorted_;
  std::vector<int> first_, count_;
};

}  // namespace crowdscope::people
