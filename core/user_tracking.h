// User tracking: measures every user of a frame's label map, keeps the 16 user
// slots up to date and sends the event messages.
#pragma once

#include "core/frame.h"
#include "core/label_runs.h"
#include "core/message_target.h"
#include "core/projector.h"
#include "core/user_data.h"
#include "core/user_stats.h"

class UserTracker {
 public:
  UserData users[kMaxUsers];  // slot k holds user id k + 1

  // Marks every slot absent (bring-up does this before generation starts).
  void clear_presence();

  // The user pass of one analysed frame: one scan of the map (labels 1 to 16
  // counted, all others ignored), then the slots in id order: births
  // ("/birth", "/randinit", "/start"), records and, while the floor is known,
  // "/track"; "/death" for a user with no pixel left. visitLabel(index, label)
  // sees every pixel in scan order (the window paints its label picture with
  // it). A null target sends nothing.
  template <typename LabelVisitor>
  void user_pass(const FrameMaps& maps, const FrameState& frame, const Projector& projector,
                 MessageTarget* target, LabelVisitor&& visitLabel);

  // The presence pass over one frame's accumulators, slot 0 first.
  void update_slots(const UserStats (&stats)[kMaxUsers], const FrameState& frame,
                    const Projector& projector, MessageTarget* target);
};

// Measures every user of one frame's maps into stats (accumulator k for label
// k + 1), with the same result as accum on each user pixel in scan order: row
// by row, each row scanned in runs of equal labels by measure_row. visitLabel
// then sees the row's every pixel, so all pixels in scan order; a no-op
// visitor compiles away.
template <typename LabelVisitor>
void measure_users(const FrameMaps& maps, UserStats (&stats)[kMaxUsers],
                   LabelVisitor&& visitLabel) {
  for (int row = 0; row < kMapHeight; ++row) {
    const int rowStart = row * kMapWidth;
    const XnLabel* rowLabels = maps.labels + rowStart;
    measure_row(rowLabels, maps.depth + rowStart, row, stats);
    for (int column = 0; column < kMapWidth; ++column) {
      visitLabel(rowStart + column, rowLabels[column]);
    }
  }
}

template <typename LabelVisitor>
void UserTracker::user_pass(const FrameMaps& maps, const FrameState& frame,
                            const Projector& projector, MessageTarget* target,
                            LabelVisitor&& visitLabel) {
  UserStats stats[kMaxUsers];
  measure_users(maps, stats, visitLabel);
  update_slots(stats, frame, projector, target);
}
