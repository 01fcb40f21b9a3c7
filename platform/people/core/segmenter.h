// The frame's one pass over the depth map: it teaches the background model,
// clears the previous frame's labels, and gathers the foreground into runs
// (horizontal stretches of one surface), joining runs of neighbouring rows that
// touch in depth into components. A jump in depth between neighbours separates
// them, so two people at different distances stay apart even when they overlap
// in the picture.
#pragma once

#include <cstdint>
#include <vector>

#include "background_model.h"
#include "depth_table.h"
#include "projection.h"
#include "vec3.h"

namespace crowdscope::people {

struct SegmenterSettings {
  DepthTolerance surfaceJump{100.0f, 4.0f};  // largest step between neighbours of one surface
  float minHeightAboveFloor = 80.0f;         // lower foreground is shadow or noise on the floor
  uint16_t minDepth = 300;                   // closer readings are not trusted
};

struct Run {
  int32_t parent;     // union-find link; the root has the smallest index
  int32_t component;  // index into the components, once resolved
  uint16_t row;
  uint16_t begin;     // first column
  uint16_t end;       // one past the last column
  float sumDepth;     // of the run's pixels, millimetres
  float sumX;         // of the real-world X of the run's pixels

  int pixels() const { return end - begin; }
  float meanDepth() const { return sumDepth / pixels(); }
  // The mean real-world point of its pixels.
  Vec3 meanPoint(const Projection& projection) const {
    return {sumX / pixels(), projection.yPerDepth(row) * sumDepth / pixels(), meanDepth()};
  }
  // Square metres its pixels cover, facing the camera.
  double area(const Projection& projection) const {
    return pixels() * projection.pixelArea(meanDepth());
  }
};

// Two runs of neighbouring rows that touch in depth.
struct RunLink {
  int32_t above;
  int32_t below;
};

struct Component {
  uint32_t pixels = 0;
  double sumX = 0, sumY = 0, sumZ = 0;  // real-world, millimetres
  double area = 0;                      // square metres facing the camera
  float top = -1e9f;                    // highest run above the floor (mean height of the run)
  float bottom = 1e9f;                  // lowest run above the floor
  int left = 0, right = 0, firstRow = 0, lastRow = 0;
  float width = 0;      // millimetres across, at the component's mean depth
  bool atTop = false;   // touches the top edge of the picture
  bool atSide = false;  // touches the left or right edge
  bool atBottom = false;

  Vec3 centroid() const {
    return {float(sumX / pixels), float(sumY / pixels), float(sumZ / pixels)};
  }
};

class Segmenter {
 public:
  Segmenter(const Projection& projection, SegmenterSettings settings = {});

  // floor may be null while no floor is known.
  void segment(const uint16_t* depth, BackgroundModel& background, const Plane* floor);

  // Everything that stands on the floor, background or not (to find the people
  // in a room that nobody has left yet). Leaves the background untouched.
  void segmentAboveFloor(const uint16_t* depth, const Plane& floor);

  const std::vector<Run>& runs() const { return runs_; }
  const std::vector<Component>& components() const { return components_; }
  // Every touching pair of runs, in the order of the rows.
  const std::vector<RunLink>& links() const { return links_; }

 private:
  template <class MarkForeground>
  void findRuns(const uint16_t* depth, const Plane* floor, MarkForeground markForeground);
  int nextForeground(int column) const;
  void collectRuns(int row, const uint16_t* line);
  void connectRows(const uint16_t* depth, size_t previousBegin, size_t currentBegin);
  int32_t findRoot(int32_t run);
  void unite(int32_t a, int32_t b);
  void buildComponents(const Plane* floor);

  const Projection& projection_;
  SegmenterSettings settings_;
  DepthTable surfaceJump_;
  std::vector<float> heightPerColumn_;
  std::vector<ForegroundFlag> rowForeground_;  // the row's, then a background one
  std::vector<Run> runs_;
  std::vector<RunLink> links_;
  std::vector<Component> components_;
};

}  // namespace crowdscope::people
