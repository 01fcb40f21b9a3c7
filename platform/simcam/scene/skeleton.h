// The joints of a person's body as they stand, walk, run, sit, crouch, bend or
// lean at one moment, in world coordinates (metres).
#pragma once

#include "person_motion.h"
#include "proportions.h"
#include "simcam/geometry.h"
#include "simcam/scene.h"

namespace crowdscope::simcam {

enum Side { kLeft = 0, kRight = 1 };

struct Skeleton {
  Proportions size;
  Vec3 forward, right;        // horizontal unit vectors of where the body faces
  Vec3 pelvis;                // between the hip joints
  Vec3 torsoAxis;             // unit, up the spine
  Vec3 torsoFacing;           // unit, the chest's forward, perpendicular to the spine
  Vec3 torsoBase, torsoTop;   // the ends of the torso along its axis
  Vec3 headCentre;
  Vec3 hip[2], knee[2], ankle[2], toe[2];
  Vec3 shoulder[2], elbow[2], hand[2];  // hand: the middle of the hand
};

// Arms as `placement.arms` says, hands not yet holding anything.
Skeleton poseSkeleton(const Person& person, const Placement& placement);

// Bends the arm on `side` so that its hand reaches `target`, or stretches it
// towards the target when that is out of reach. The elbow points to `elbowHint`.
void reach(Skeleton& skeleton, Side side, Vec3 target, Vec3 elbowHint);

// Two people holding hands: the hands on each other's side meet between them,
// while they are near enough for it.
void holdHands(Skeleton& a, Skeleton& b);

}  // namespace crowdscope::simcam
