/*
 * Turns one frame's accumulators into user records and messages. update_slots compares each slot's
 * pixel count with the present flag left by the frame before: a new user gets its three opening
 * events ahead of its first "/track", and a vanished one gets "/death" while its old numbers stay
 * in the record. update_user fills the record first, then sends the floor position if it can be
 * worked out.
 */
#include "core/user_tracking.h"

#include <cmath>

namespace {

void send_event_to(MessageTarget* target, const char* address, int id) {
  if (target != nullptr) target->send_event(address, id);
}

// floor differs from a plain cast below zero: -0.5 gives -1, not 0.
int round_down(float value) { return static_cast<int>(std::floor(value)); }

// Derives the record of a present user and, while the floor is known, sends its
// "/track" with the floor position relative to the sensor's foot on the floor.
void update_user(int id, const UserStats& stats, UserData* data, const FrameState& frame,
                 const Projector& projector, MessageTarget* target) {
  XnVector3D centroid;
  stats.centroid(&centroid);
  data->cx = round_down(centroid.X);
  data->cy = round_down(centroid.Y);
  data->cz = round_down(centroid.Z);
  data->left = stats.left.x;
  data->right = stats.right.x;
  data->top = stats.top.y;
  data->bottom = stats.bottom.y;
  if (!frame.floorAvailable) return;

  XnVector3D realWorld;
  // The unrounded centroid is converted. A failure here costs only this frame's "/track", as the
  // record is already filled.
  if (!projector.to_real_world(centroid, &realWorld)) return;
  XnVector3D onFloor;
  project_on_plane(frame.floorPlane, realWorld, &onFloor);
  // Relative to the floor origin: a projected X of 350 with an origin X of 100 is sent as 250.
  const XnVector3D floorPosition{onFloor.X - frame.floorOrigin.X, onFloor.Y - frame.floorOrigin.Y,
                                 onFloor.Z - frame.floorOrigin.Z};
  if (target != nullptr) {
    target->send_track(make_track_arguments(id, *data, floorPosition, stats.area()));
  }
}

}  // namespace

void UserTracker::clear_presence() {
  for (UserData& user : users) user.present = false;
}

void UserTracker::update_slots(const UserStats (&stats)[kMaxUsers], const FrameState& frame,
                               const Projector& projector, MessageTarget* target) {
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    const int id = slot + 1;
    UserData& user = users[slot];
    // A positive count is also what centroid() needs, since it divides by it.
    if (stats[slot].area() > 0) {
      if (!user.present) {
        send_event_to(target, "/birth", id);
        send_event_to(target, "/randinit", id);
        send_event_to(target, "/start", id);
        user.present = true;
      }
      update_user(id, stats[slot], &user, frame, projector, target);
    } else if (user.present) {
      send_event_to(target, "/death", id);
      user.present = false;
    }
  }
}
