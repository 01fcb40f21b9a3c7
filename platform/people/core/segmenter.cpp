#include "segmenter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace crowdscope::people {
namespace {

// Runs of two rows overlapping in fewer columns touch only at a corner.
constexpr int kMinEdgeOverlap = 3;

// A run of the row: from column, a foreground pixel, up to the first pixel
// that is background or whose depth jumps from the one on its left, with its
// sums. The row's flags end with a background one. The sums are kept in
// integers: exact, and cheaper per pixel.
struct RowPiece {
  int end;
  uint32_t sumDepth;
  uint64_t sumColumnDepth;
};

RowPiece nextPiece(const uint16_t* line, const ForegroundFlag* foreground, int column,
                   const DepthTable& surfaceJump) {
  // The sum of column times depth is end times the sum of depths less the sum
  // of the running sums of depth: two additions a pixel, no multiplication.
  const uint16_t* z = line + column;
  const ForegroundFlag* flag = foreground + column;
  uint32_t last = *z;
  uint32_t sumDepth = last;
  uint64_t sumOfRunningSums = last;
  while (*++flag != 0) {
    const uint32_t next = *++z;
    const uint32_t jump = surfaceJump.at(next);
    // |next - last| > jump, in one comparison of unsigned numbers.
    if (next - last + jump > 2 * jump) break;
    sumDepth += next;
    sumOfRunningSums += sumDepth;
    last = next;
  }
  const int end = static_cast<int>(flag - foreground);
  return {end, sumDepth, static_cast<uint64_t>(end) * sumDepth - sumOfRunningSums};
}

}  // namespace

Segmenter::Segmenter(const Projection& projection, SegmenterSettings settings)
    : projection_(projection),
      settings_(settings),
      surfaceJump_(settings.surfaceJump),
      heightPerColumn_(projection.width()),
      rowForeground_(projection.width() + 1, 0) {
  // Every pixel could start a run of its own; reserving for that keeps the
  // frame loop free of allocation whatever the input.
  const size_t pixels = static_cast<size_t>(projection.width()) * projection.height();
  runs_.reserve(pixels);
  // A column lies in at most one run of each row, hence in at most one link
  // between two rows: at most one link per pixel.
  links_.reserve(pixels);
  components_.reserve(pixels);
}

void Segmenter::segment(const uint16_t* depth, BackgroundModel& background, const Plane* floor) {
  findRuns(depth, floor, [&](size_t rowStart, const uint16_t* line, const ForegroundFilter& filter,
                             ForegroundFlag* foreground) {
    background.learnRow(rowStart, line, projection_.width(), filter, foreground);
  });
}

void Segmenter::segmentAboveFloor(const uint16_t* depth, const Plane& floor) {
  findRuns(depth, &floor, [&](size_t, const uint16_t* line, const ForegroundFilter& filter,
                              ForegroundFlag* foreground) {
    for (int column = 0; column < projection_.width(); ++column) {
      foreground[column] = line[column] != 0 && filter.passes(column, line[column]);
    }
  });
}

// The one pass, row by row: markForeground(rowStart, row, filter, flags) flags
// the row's foreground that passes the filter.
template <class MarkForeground>
void Segmenter::findRuns(const uint16_t* depth, const Plane* floor, MarkForeground markForeground) {
  runs_.clear();
  links_.clear();
  const int width = projection_.width();
  const int height = projection_.height();
  // Height above the floor of pixel (column, row) at depth z:
  //   z * (heightPerColumn[column] + heightPerRow) + floorOffset.
  // With no floor known, every height passes.
  float floorOffset = 0.0f;
  float minHeight = -std::numeric_limits<float>::infinity();
  if (floor != nullptr) {
    floorOffset = -dot(floor->normal, floor->point);
    minHeight = settings_.minHeightAboveFloor;
    for (int column = 0; column < width; ++column) {
      heightPerColumn_[column] = floor->normal.x * projection_.xPerDepth(column);
    }
  } else {
    std::fill(heightPerColumn_.begin(), heightPerColumn_.end(), 0.0f);
  }

  size_t previousRowBegin = 0;
  for (int row = 0; row < height; ++row) {
    const size_t rowStart = static_cast<size_t>(row) * width;
    const uint16_t* line = depth + rowStart;
    const float heightPerRow =
        floor != nullptr ? floor->normal.y * projection_.yPerDepth(row) + floor->normal.z : 0.0f;
    const size_t rowBegin = runs_.size();
    const ForegroundFilter filter{heightPerColumn_.data(), heightPerRow, floorOffset, minHeight,
                                  settings_.minDepth};
    markForeground(rowStart, line, filter, rowForeground_.data());
    collectRuns(row, line);
    if (row > 0) connectRows(depth, previousRowBegin, rowBegin);
    previousRowBegin = rowBegin;
  }
  buildComponents(floor);
}

// The first foreground pixel at or after column, or width if none.
int Segmenter::nextForeground(int column) const {
  const int width = projection_.width();
  const ForegroundFlag* foreground = rowForeground_.data();
  // Most of a row is background: look at four flags at a time.
  for (uint64_t flags; column + 4 <= width; column += 4) {
    std::memcpy(&flags, foreground + column, sizeof flags);
    if (flags != 0) return column + __builtin_ctzll(flags) / 16;
  }
  while (column < width && foreground[column] == 0) ++column;
  return column;
}

// Turns the row's foreground into runs, split wherever the depth jumps.
void Segmenter::collectRuns(int row, const uint16_t* line) {
  const int width = projection_.width();
  const ForegroundFlag* foreground = rowForeground_.data();
  for (int column = nextForeground(0); column < width;) {
    const RowPiece piece = nextPiece(line, foreground, column, surfaceJump_);
    runs_.push_back(Run{static_cast<int32_t>(runs_.size()), -1, static_cast<uint16_t>(row),
                        static_cast<uint16_t>(column), static_cast<uint16_t>(piece.end),
                        static_cast<float>(piece.sumDepth),
                        static_cast<float>(projection_.sumX(piece.sumColumnDepth, piece.sumDepth))});
    column = foreground[piece.end] != 0 ? piece.end : nextForeground(piece.end);
  }
}

// Joins each run to the runs of the row above that overlap it in columns and
// meet it in depth where they overlap.
void Segmenter::connectRows(const uint16_t* depth, size_t previousBegin, size_t currentBegin) {
  const int width = projection_.width();
  size_t above = previousBegin;
  size_t below = currentBegin;
  const size_t aboveEnd = currentBegin;
  const size_t belowEnd = runs_.size();
  while (above < aboveEnd && below < belowEnd) {
    const Run& a = runs_[above];
    const Run& b = runs_[below];
    const int overlapBegin = std::max(a.begin, b.begin);
    const int overlapEnd = std::min(a.end, b.end);
    if (overlapBegin < overlapEnd) {
      // Two of three columns of the overlap must meet: a single pixel of an
      // outline may show what lies across it and would join two surfaces. Where
      // runs touch only at a corner, their depths must meet as well.
      const uint16_t* lineAbove = depth + static_cast<size_t>(a.row) * width;
      const uint16_t* lineBelow = depth + static_cast<size_t>(b.row) * width;
      const auto meets = [&](int column) {
        return std::abs(lineAbove[column] - lineBelow[column]) <= surfaceJump_.at(lineBelow[column]);
      };
      const int meeting = meets(overlapBegin) + meets((overlapBegin + overlapEnd) / 2) + meets(overlapEnd - 1);
      const bool corner = overlapEnd - overlapBegin < kMinEdgeOverlap;
      if (meeting >= 2 &&
          (!corner || std::abs(a.meanDepth() - b.meanDepth()) <= surfaceJump_.at(b.meanDepth()))) {
        unite(static_cast<int32_t>(above), static_cast<int32_t>(below));
        links_.push_back({static_cast<int32_t>(above), static_cast<int32_t>(below)});
      }
    }
    if (a.end <= b.end) {
      ++above;
    } else {
      ++below;
    }
  }
}

int32_t Segmenter::findRoot(int32_t run) {
  while (runs_[run].parent != run) {
    runs_[run].parent = runs_[runs_[run].parent].parent;  // path halving
    run = runs_[run].parent;
  }
  return run;
}

void Segmenter::unite(int32_t a, int32_t b) {
  a = findRoot(a);
  b = findRoot(b);
  if (a < b) {
    runs_[b].parent = a;
  } else if (b < a) {
    runs_[a].parent = b;
  }
}

void Segmenter::buildComponents(const Plane* floor) {
  components_.clear();
  const float focal = projection_.focalLength();
  for (size_t i = 0; i < runs_.size(); ++i) {
    Run& run = runs_[i];
    // Roots come before the runs they hold, so a root's component exists already.
    const int32_t root = findRoot(static_cast<int32_t>(i));
    if (root == static_cast<int32_t>(i)) {
      run.component = static_cast<int32_t>(components_.size());
      components_.emplace_back();
      Component& fresh = components_.back();
      fresh.left = run.begin;
      fresh.right = run.end - 1;
      fresh.firstRow = fresh.lastRow = run.row;
    } else {
      run.component = runs_[root].component;
    }
    Component& component = components_[run.component];
    component.pixels += run.pixels();
    component.sumX += run.sumX;
    component.sumY += projection_.yPerDepth(run.row) * run.sumDepth;
    component.sumZ += run.sumDepth;
    component.area += run.area(projection_);
    if (floor != nullptr) {
      const float height = floor->signedDistance(run.meanPoint(projection_));
      component.top = std::max(component.top, height);
      component.bottom = std::min(component.bottom, height);
    }
    component.left = std::min<int>(component.left, run.begin);
    component.right = std::max<int>(component.right, run.end - 1);
    component.lastRow = run.row;
    component.atTop = component.atTop || run.row == 0;
    component.atSide = component.atSide || run.begin == 0 || run.end == projection_.width();
    component.atBottom = component.atBottom || run.row == projection_.height() - 1;
  }
  for (Component& component : components_) {
    component.width = float((component.right - component.left + 1) * component.sumZ /
                            component.pixels / focal);
  }
}

}  // namespace crowdscope::people
