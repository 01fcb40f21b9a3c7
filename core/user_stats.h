// Per-user accumulator of one frame: the four extreme pixels, the component
// sums and the pixel count of one user's pixels in the label map.
#pragma once

#include <XnTypes.h>

#include <cstdint>

// An integer point (column, row, depth), or a sum of such points. The depth is
// 64-bit so that the depth sum of a user covering most of the map far away
// (307 200 pixels at 7 000 mm) cannot overflow.
struct int3d {
  int x = 0;
  int y = 0;
  std::int64_t z = 0;

  void set(int column, int row, int depth) {
    x = column;
    y = row;
    z = depth;
  }
  void add(int column, int row, int depth) {
    x += column;
    y += row;
    z += depth;
  }
  // Each component is converted to a float first, then divided in float.
  void div(float d, XnVector3D* out) const {
    out->X = static_cast<float>(x) / d;
    out->Y = static_cast<float>(y) / d;
    out->Z = static_cast<float>(z) / d;
  }
};

struct UserStats {
  int3d left;    // the pixel with the smallest column (the first such in scan order)
  int3d right;   // the pixel with the largest column
  int3d top;     // the pixel with the smallest row
  int3d bottom;  // the pixel with the largest row
  int3d sum;
  int count = 0;

  // 640 and 480 lie one past the map, so the first pixel sets left and top.
  UserStats() {
    left.x = 640;
    top.y = 480;
  }

  // One pixel; strict comparisons keep the first of equal pixels in scan order.
  void accum(int x, int y, int z) {
    if (x < left.x) left.set(x, y, z);
    if (x > right.x) right.set(x, y, z);
    if (y < top.y) top.set(x, y, z);
    if (y > bottom.y) bottom.set(x, y, z);
    sum.add(x, y, z);
    count += 1;
  }

  // The run of pixels first..last (inclusive) of one row, depths in rowDepth
  // indexed by column and depthSum their sum: the same result as accum on each
  // pixel left to right, at a fraction of the cost, since within a run only its
  // first pixel can set left, top or bottom and only its last can set right.
  void accum_run(int first, int last, int row, const XnDepthPixel* rowDepth,
                 std::uint32_t depthSum) {
    if (first < left.x) left.set(first, row, rowDepth[first]);
    if (last > right.x) right.set(last, row, rowDepth[last]);
    if (row < top.y) top.set(first, row, rowDepth[first]);
    if (row > bottom.y) bottom.set(first, row, rowDepth[first]);
    const int length = last - first + 1;
    sum.x += (first + last) * length / 2;
    sum.y += row * length;
    sum.z += depthSum;
    count += length;
  }

  int area() const { return count; }

  // Only for an accumulator with at least one pixel.
  void centroid(XnVector3D* out) const { sum.div(static_cast<float>(count), out); }
};
