/*
 * Labels each pixel of the owned components with its user's slot plus one, leaving 0 for nobody,
 * and adds up each user's pixels, position and area. Where users share a component, a pixel goes
 * to the one whose predicted place on the floor is nearest. write() first wipes the labels of the
 * last call, then settleShares() drops sharers who would get too little, changing the tracker's
 * owners, and a last pass over the runs writes labels and sums from what remains. The same label
 * buffer must come back each call, as only the remembered stretches are cleared.
 */
#include "label_writer.h"

#include <algorithm>
#include <limits>

#include "floor_axes.h"

namespace crowdscope::people {
namespace {

// Clearing the lowest set bit leaves something only when two or more users are set: 0b0110 gives
// 0b0100, 0b0100 gives 0. An empty mask is not shared.
bool isShared(UserMask owners) { return (owners & (owners - 1)) != 0; }
// The index of the lowest set bit, so for a shared mask the lowest slot. The mask must not be 0,
// for which the builtin is undefined.
int onlyOwner(UserMask owners) { return __builtin_ctz(owners); }

}  // namespace

LabelWriter::LabelWriter(const Projection& projection, size_t pixelCount, float minShare)
    : projection_(projection),
      minShare_(minShare),
      uPerColumn_(projection.width()),
      vPerColumn_(projection.width()),
      uPerRow_(projection.height()),
      vPerRow_(projection.height()) {
  labelled_.reserve(pixelCount);  // a run can be a single pixel
}

// Coordinates along the floor, so that the distance between two points on the
// floor ignores their heights.
void LabelWriter::prepareGround(const Plane* floor, const UserTracker& tracker) {
  const FloorAxes axes(floor);
  const Vec3 uAxis = axes.u;
  const Vec3 vAxis = axes.v;
  for (int column = 0; column < projection_.width(); ++column) {
    // A pixel's real-world point is its depth times (xPerDepth, yPerDepth, 1), so its floor
    // coordinate splits into a column part and a row part. nearestOwner then needs one addition
    // and one multiplication per axis.
    uPerColumn_[column] = uAxis.x * projection_.xPerDepth(column);
    vPerColumn_[column] = vAxis.x * projection_.xPerDepth(column);
  }
  for (int row = 0; row < projection_.height(); ++row) {
    uPerRow_[row] = uAxis.y * projection_.yPerDepth(row) + uAxis.z;
    vPerRow_[row] = vAxis.y * projection_.yPerDepth(row) + vAxis.z;
  }
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    userU_[slot] = dot(tracker.predicted(slot), uAxis);
    userV_[slot] = dot(tracker.predicted(slot), vAxis);
  }
}

int LabelWriter::nearestOwner(int column, int row, uint16_t depth, UserMask owners) const {
  const float u = depth * (uPerColumn_[column] + uPerRow_[row]);
  const float v = depth * (vPerColumn_[column] + vPerRow_[row]);
  float bestDistance = std::numeric_limits<float>::max();
  int best = onlyOwner(owners);
  // Each round takes the lowest slot left and clears its bit. With the strict comparison below,
  // the lower slot wins a tie.
  for (UserMask rest = owners; rest != 0; rest &= static_cast<UserMask>(rest - 1)) {
    const int slot = onlyOwner(rest);
    const float du = u - userU_[slot];
    const float dv = v - userV_[slot];
    const float d = du * du + dv * dv;
    if (d < bestDistance) {
      bestDistance = d;
      best = slot;
    }
  }
  return best;
}

// Counts what each sharer would get, leaving the nearest sharer of each pixel
// in the label map for the writing to reuse.
void LabelWriter::settleShares(const std::vector<Run>& runs, const uint16_t* depth,
                               const Plane* floor, UserTracker& tracker, uint16_t* labels) {
  std::vector<UserMask>& owners = tracker.owners();
  shareCount_ = 0;
  for (size_t c = 0; c < owners.size(); ++c) {
    if (!isShared(owners[c])) continue;
    if (shareCount_ < static_cast<int>(shares_.size())) {
      shares_[shareCount_++] = Share{static_cast<int32_t>(c), {}};
    } else {
      owners[c] = static_cast<UserMask>(1u << onlyOwner(owners[c]));  // no room: one owner
    }
  }
  // The floor tables stay stale here, which is harmless: without shared components nothing calls
  // nearestOwner in this frame.
  if (shareCount_ == 0) return;
  prepareGround(floor, tracker);
  const int width = projection_.width();
  for (const Run& run : runs) {
    const UserMask mask = owners[run.component];
    if (!isShared(mask)) continue;
    // Always found: a component still shared after the first loop has an entry, since those
    // without room were cut to one owner.
    Share* share = std::find_if(shares_.begin(), shares_.begin() + shareCount_,
                                [&](const Share& s) { return s.component == run.component; });
    const size_t rowStart = static_cast<size_t>(run.row) * width;
    for (int column = run.begin; column < run.end; ++column) {
      const int slot = nearestOwner(column, run.row, depth[rowStart + column], mask);
      ++share->pixels[slot];
      labels[rowStart + column] = static_cast<uint16_t>(slot + 1);
    }
  }
  for (int i = 0; i < shareCount_; ++i) {
    UserMask& mask = owners[shares_[i].component];
    uint32_t total = 0;
    for (uint32_t pixels : shares_[i].pixels) total += pixels;
    UserMask kept = 0;
    for (int slot = 0; slot < kMaxUsers; ++slot) {
      // With a minShare_ of 0.1 and 1000 pixels, a sharer with 99 is dropped and one with 100
      // stays.
      if ((mask & (1u << slot)) != 0 && shares_[i].pixels[slot] >= minShare_ * total) {
        kept |= static_cast<UserMask>(1u << slot);
      }
    }
    // The user who matched the component first always keeps it.
    if (kept == 0) kept = static_cast<UserMask>(1u << onlyOwner(mask));
    mask = kept;
  }
}

void LabelWriter::write(const std::vector<Run>& runs, const uint16_t* depth, const Plane* floor,
                        UserTracker& tracker, uint16_t* labels, UserPixelSums& sums) {
  // Must come before settleShares, which already writes into the label map.
  for (const Span& span : labelled_) std::fill(labels + span.begin, labels + span.end, 0);
  labelled_.clear();
  settleShares(runs, depth, floor, tracker, labels);
  sums.clear();
  const std::vector<UserMask>& owners = tracker.owners();
  const int width = projection_.width();
  for (const Run& run : runs) {
    const UserMask mask = owners[run.component];
    if (mask == 0) continue;
    const size_t rowStart = static_cast<size_t>(run.row) * width;
    const auto begin = static_cast<uint32_t>(rowStart + run.begin);
    const auto end = static_cast<uint32_t>(rowStart + run.end);
    // Also joins across rows: at a width of 640, a run ending row 0 at 640 meets one starting row
    // 1 at column 0.
    if (!labelled_.empty() && labelled_.back().end == begin) {
      labelled_.back().end = end;  // one stretch with the run before: one clearing
    } else {
      labelled_.push_back({begin, end});
    }
    if (!isShared(mask)) {
      const int slot = onlyOwner(mask);
      std::fill(labels + rowStart + run.begin, labels + rowStart + run.end,
                static_cast<uint16_t>(slot + 1));
      // Within a row y is depth times a constant, so the run's depth sum gives its sum of y
      // without visiting the pixels.
      sums.add(slot, run.pixels(), run.sumX, projection_.yPerDepth(run.row) * run.sumDepth,
               run.sumDepth, run.area(projection_));
      continue;
    }
    for (int column = run.begin; column < run.end; ++column) {
      const uint16_t z = depth[rowStart + column];
      // Never negative: a mask still shared here was shared in settleShares, which labelled all
      // its pixels.
      int slot = labels[rowStart + column] - 1;
      if ((mask & (1u << slot)) == 0) {  // the nearest gave up their share
        slot = nearestOwner(column, run.row, z, mask);
        labels[rowStart + column] = static_cast<uint16_t>(slot + 1);
      }
      const Vec3 p = projection_.realWorld(column, run.row, z);
      sums.add(slot, 1, p.x, p.y, p.z, projection_.pixelArea(z));
    }
  }
}

}  // namespace crowdscope::people
