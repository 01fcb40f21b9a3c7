#include "skeleton.h"

#include <algorithm>
#include <cmath>

#include "carried.h"

namespace crowdscope::simcam {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegree = kPi / 180;
constexpr Vec3 kUp{0, 1, 0};

// Directions in the body's frame. A limb's angle is measured in the plane of
// forward and up: 0 straight down, positive forwards, 90 degrees straight ahead.
struct Frame {
  Vec3 forward, right;

  Vec3 sagittal(float angle) const { return std::sin(angle) * forward - std::cos(angle) * kUp; }
  // As sagittal(), then turned away from the body by `outward` on `side`.
  Vec3 limb(float angle, float outward, Side side) const {
    return std::cos(outward) * sagittal(angle) + (side == kRight ? std::sin(outward) : -std::sin(outward)) * right;
  }
  Vec3 outwards(Side side) const { return side == kRight ? right : -1.0f * right; }
};

struct Leg {
  float thigh = 0, shin = 0;  // angles, as Frame::sagittal's
};

struct Arm {
  float upper = 0, elbow = 8 * kDegree;  // the upper arm's angle, and how far the elbow bends
  float outward = 5 * kDegree;
};

float lerp(float a, float b, float t) { return a + t * (b - a); }

// Thighs at `thigh` from a pelvis at `pelvisHeight`, and shins that bring the
// feet down to `footLevel`, tucked back under the knees; feet that cannot
// reach it hang, with the thighs lowered as far as sitting allows.
Leg bentLeg(const Proportions& p, float pelvisHeight, float thigh, float footLevel) {
  const float reachBelowKnee = pelvisHeight - p.thigh * std::cos(thigh) - footLevel - p.ankleHeight;
  if (reachBelowKnee < p.shin) return {thigh, -std::acos(std::max(reachBelowKnee, 0.0f) / p.shin)};
  const float lowered = (pelvisHeight - footLevel - p.ankleHeight - p.shin) / p.thigh;
  return {std::max(std::acos(std::min(lowered, 1.0f)), 0.8f * thigh), 0};
}

// How far below the pelvis the foot of a leg reaches.
float legReach(const Proportions& p, Leg leg) {
  return p.thigh * std::cos(leg.thigh) + p.shin * std::cos(leg.shin) + p.ankleHeight;
}

// How the body stands, before the joints are placed.
struct Stance {
  Leg legs[2];
  Arm arms[2];
  float pelvisHeight = 0;
  float pelvisBack = 0;  // how far the pelvis moves back from the floor point, sitting down
  float torsoPitch = 0;  // forwards from upright
};

// Walking or running: legs swing in steps that grow with the speed, each arm
// opposite the leg on its side.
void stride(const Proportions& p, const Person& person, const Placement& placement, Stance& stance) {
  const bool running = person.speed > kRunningSpeed;
  const float longer = std::sqrt(std::clamp(person.speed, 0.3f, 4.5f) / 1.3f);
  const float step = 0.4f * person.height * longer;
  const float phase = kPi * placement.walked / step;
  // A thigh swings forwards further than back: behind, the bending knee and the
  // foot make the rest of the step.
  const float swing = std::asin(std::min(step / (1.5f * (p.thigh + p.shin)), std::sin((running ? 45 : 32) * kDegree)));
  const float knee = (running ? 95 : 50) * kDegree;
  const float armSwing = running ? 35 * kDegree : std::min(22 * kDegree * longer, 30 * kDegree);
  float lowest = 0;
  for (Side side : {kLeft, kRight}) {
    const float legPhase = phase + (side == kRight ? kPi : 0);
    const float forwards = std::sin(legPhase);
    const float thigh = swing * (forwards > 0 ? forwards : 0.5f * forwards);
    // The knee bends while the leg swings forwards, and little while it carries.
    const float bend = knee * std::max(0.0f, std::cos(legPhase)) + 3 * kDegree;
    stance.legs[side] = {thigh, thigh - bend};
    lowest = std::max(lowest, legReach(p, stance.legs[side]));
    stance.arms[side] = {-armSwing * forwards, (running ? 90 : 18) * kDegree, 6 * kDegree};
  }
  // The body rises and falls with the steps; by half of what straight legs
  // would make it, the rest hidden below the floor.
  stance.pelvisHeight = p.hipHeight - 0.5f * (p.hipHeight - lowest);
  stance.torsoPitch = (running ? 12 : 3) * kDegree;
}

// Sitting `depth` of the way down onto a seat behind the floor point, a
// thigh's length back: the feet stay about where they stood.
void sit(const Proportions& p, float depth, float seat, float footLevel, Stance& stance) {
  stance.pelvisHeight = lerp(p.hipHeight, seat + 0.8f * p.thighRadius, depth);
  stance.pelvisBack = p.thigh * depth;
  stance.legs[kLeft] = stance.legs[kRight] = bentLeg(p, stance.pelvisHeight, 90 * kDegree * depth, footLevel);
  stance.torsoPitch = (30 * std::sin(kPi * depth) + 5 * depth) * kDegree;  // leaning forwards on the way
  for (Side side : {kLeft, kRight}) stance.arms[side] = {10 * kDegree * depth, lerp(8, 75, depth) * kDegree};  // hands on the lap
}

// Standing in a posture, `depth` of the way into it.
void hold(const Proportions& p, const Placement& placement, Stance& stance) {
  const float d = placement.postureDepth;
  switch (placement.posture) {
    case Posture::stand:
      break;
    case Posture::sit:
      sit(p, d, placement.seat, 0, stance);
      break;
    case Posture::crouch:
      stance.pelvisHeight = lerp(p.hipHeight, 0.45f * p.hipHeight, d);
      stance.legs[kLeft] = stance.legs[kRight] = bentLeg(p, stance.pelvisHeight, 90 * kDegree * d, 0);
      stance.torsoPitch = 35 * kDegree * d;
      break;
    case Posture::bend:
      stance.torsoPitch = 80 * kDegree * d;
      break;
    case Posture::lean: {
      // Straight from the feet to the head, leaning back on what stands behind.
      const float lean = 12 * kDegree * d;
      stance.legs[kLeft] = stance.legs[kRight] = {lean, lean};
      stance.pelvisHeight = legReach(p, stance.legs[kLeft]);
      stance.torsoPitch = -lean;
      for (Side side : {kLeft, kRight}) stance.arms[side].upper = -lean;
      break;
    }
  }
}

// Arms held as the pose says, where it asks for this side.
void poseArm(ArmPose pose, Side side, double time, const Frame& frame, Vec3 directions[2]) {
  const Vec3 out = frame.outwards(side);
  switch (pose) {
    case ArmPose::swing:
      return;
    case ArmPose::wave:
      if (side != kRight) return;
      {
        const float sway = (15 + 30 * std::sin(2 * kPi * 2 * static_cast<float>(std::fmod(time, 1.0)))) * kDegree;
        directions[0] = normalized(std::cos(30 * kDegree) * out + std::sin(30 * kDegree) * kUp);
        directions[1] = std::cos(sway) * kUp + std::sin(sway) * out;
      }
      return;
    case ArmPose::point:
      if (side != kRight) return;
      directions[0] = directions[1] = normalized(frame.forward + 0.08f * out);
      return;
    case ArmPose::raise:
      directions[0] = normalized(kUp + 0.2f * out);
      directions[1] = normalized(kUp + 0.1f * out);
      return;
    case ArmPose::out:
      directions[0] = directions[1] = out;
      return;
  }
}

}  // namespace

Skeleton poseSkeleton(const Person& person, const Placement& placement) {
  Skeleton s;
  s.size = proportionsOf(person.height, person.build);
  const Proportions& p = s.size;
  const Frame frame{{placement.facing.x, 0, placement.facing.z}, {placement.facing.z, 0, -placement.facing.x}};
  s.forward = frame.forward;
  s.right = frame.right;

  Stance stance;
  stance.pelvisHeight = p.hipHeight;
  if (person.carries.wheelchair) {
    sit(p, 1, kWheelchairSeat, kWheelchairFootrest, stance);
    stance.pelvisBack = 0;  // the chair's seat is where it stands
  } else if (placement.walking) {
    stride(p, person, placement, stance);
  } else {
    hold(p, placement, stance);
  }
  if (person.carries.bag) {  // a hand that carries a bag swings little
    stance.arms[kLeft].upper *= 0.3f;
    stance.arms[kLeft].elbow = 4 * kDegree;
  }
  const Leg* legs = stance.legs;
  const Arm* arms = stance.arms;
  const float torsoPitch = stance.torsoPitch;

  s.pelvis = Vec3{placement.position.x, stance.pelvisHeight, placement.position.z} - stance.pelvisBack * frame.forward;
  s.torsoAxis = std::cos(torsoPitch) * kUp + std::sin(torsoPitch) * frame.forward;
  s.torsoFacing = std::cos(torsoPitch) * frame.forward - std::sin(torsoPitch) * kUp;
  s.torsoBase = s.pelvis - 0.025f * p.height * s.torsoAxis;
  s.torsoTop = s.pelvis + (p.shoulderHeight - p.hipHeight) * s.torsoAxis;
  s.headCentre = s.torsoTop + (p.neckGap + p.headRadius) * s.torsoAxis;

  for (Side side : {kLeft, kRight}) {
    const Vec3 out = frame.outwards(side);
    s.hip[side] = s.pelvis + p.hipApart * out;
    s.knee[side] = s.hip[side] + p.thigh * frame.sagittal(legs[side].thigh);
    s.ankle[side] = s.knee[side] + p.shin * frame.sagittal(legs[side].shin);
    // The foot lies flat when the shin is upright, and tips with it.
    s.toe[side] = s.ankle[side] + p.footLength * frame.sagittal(90 * kDegree + 0.5f * legs[side].shin);

    s.shoulder[side] = s.torsoTop - p.shoulderDrop * s.torsoAxis + p.shoulderApart * out;
    Vec3 directions[2] = {frame.limb(arms[side].upper, arms[side].outward, side),
                          frame.limb(arms[side].upper + arms[side].elbow, arms[side].outward, side)};
    poseArm(placement.arms, side, placement.time, frame, directions);
    s.elbow[side] = s.shoulder[side] + p.upperArm * directions[0];
    s.hand[side] = s.elbow[side] + p.forearm * directions[1];
  }
  return s;
}

void reach(Skeleton& s, Side side, Vec3 target, Vec3 elbowHint) {
  const float upper = s.size.upperArm, lower = s.size.forearm;
  const Vec3 shoulder = s.shoulder[side];
  const Vec3 toTarget = target - shoulder;
  const float distance = std::max(length(toTarget), 1e-3f);
  const Vec3 along = (1 / distance) * toTarget;
  if (distance >= upper + lower) {
    s.elbow[side] = shoulder + upper * along;
    s.hand[side] = shoulder + (upper + lower) * along;
    return;
  }
  // The triangle of upper arm, forearm and the line to the target.
  const float cosine = std::clamp((upper * upper + distance * distance - lower * lower) / (2 * upper * distance), -1.0f, 1.0f);
  Vec3 bend = elbowHint - dot(elbowHint, along) * along;
  const float bendLength = length(bend);
  bend = bendLength > 1e-4f ? (1 / bendLength) * bend : normalized(cross(along, s.right));
  s.elbow[side] = shoulder + (upper * cosine) * along + (upper * std::sqrt(1 - cosine * cosine)) * bend;
  s.hand[side] = target;
}

void holdHands(Skeleton& a, Skeleton& b) {
  const Vec3 between = b.pelvis - a.pelvis;
  const Side aSide = dot(between, a.right) >= 0 ? kRight : kLeft;
  const Side bSide = dot(between, b.right) <= 0 ? kRight : kLeft;
  const Vec3 meet = 0.5f * (a.shoulder[aSide] + b.shoulder[bSide]);
  // The hands meet midway between where each would hang, but no lower than
  // either can reach: a child raises the arm, an adult's stays nearly straight.
  float hanging = 0, lowest = 0;
  float reaches[2];
  const Skeleton* pair[2] = {&a, &b};
  const Side sides[2] = {aSide, bSide};
  for (int k = 0; k < 2; ++k) {
    const Vec3 shoulder = pair[k]->shoulder[sides[k]];
    reaches[k] = pair[k]->size.upperArm + pair[k]->size.forearm;
    const float across = std::hypot(meet.x - shoulder.x, meet.z - shoulder.z);
    hanging += 0.5f * (shoulder.y - 0.9f * reaches[k]);
    lowest = std::max(lowest, shoulder.y - 0.97f * std::sqrt(std::max(reaches[k] * reaches[k] - across * across, 0.0f)));
  }
  const float height = std::max(hanging, lowest);
  const Vec3 target{meet.x, height, meet.z};
  // Too far apart to hold hands: both let go.
  if (length(target - a.shoulder[aSide]) > reaches[0] || length(target - b.shoulder[bSide]) > reaches[1]) return;
  reach(a, aSide, target, -1.0f * a.forward);
  reach(b, bSide, target, -1.0f * b.forward);
}

}  // namespace crowdscope::simcam
