// The lengths of a body of a given height and build, in metres.
#pragma once

namespace crowdscope::simcam {

// Joints are points; radii are those of the limbs round them. Widths (the
// torso, the limbs, how far apart the joints are) grow with the build.
struct Proportions {
  float height = 0;
  float headRadius = 0;
  float neckRadius = 0;
  float neckGap = 0;         // between the top of the torso and the head
  float shoulderHeight = 0;  // of the top of the torso, standing
  float torsoAcross = 0, torsoAlong = 0;  // semi-axes: half the width and half the depth
  float hipHeight = 0;       // of the hip joints, standing
  float hipApart = 0;        // of each hip joint from the middle
  float thigh = 0, shin = 0;  // hip to knee, knee to ankle
  float thighRadius = 0, shinRadius = 0;
  float ankleHeight = 0;
  float footLength = 0, footRadius = 0;
  float shoulderApart = 0;   // of each shoulder joint from the middle
  float shoulderDrop = 0;    // of the shoulder joints below the top of the torso
  float upperArm = 0, forearm = 0;  // shoulder to elbow, elbow to the middle of the hand
  float upperArmRadius = 0, forearmRadius = 0;
};

// An adult's proportions from about 1.4 m up; a small child's (a larger head,
// shorter legs) at 0.9 m and below; a blend of the two in between.
Proportions proportionsOf(float height, float build);

}  // namespace crowdscope::simcam
