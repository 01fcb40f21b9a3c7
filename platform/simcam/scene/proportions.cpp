#include "proportions.h"

#include <algorithm>

namespace crowdscope::simcam {

namespace {

// Fractions of the height; widths also scale with the build.
struct Fractions {
  float headRadius, neckRadius, neckGap;
  float torsoAcross, torsoAlong;
  float hipHeight, hipApart, ankleHeight;
  float thighRadius, shinRadius;
  float footLength, footRadius;
  float upperArm, forearm, upperArmRadius, forearmRadius;
};

// An adult, in round figures of anthropometric tables (shoulders at 0.82 of the
// height, fingertips of hanging arms at 0.39, the head about an eighth).
constexpr Fractions kAdult{0.062f, 0.035f, 0.016f, 0.095f, 0.068f, 0.49f, 0.052f, 0.03f, 0.05f, 0.033f,
                           0.13f,  0.024f, 0.185f, 0.225f, 0.026f, 0.021f};
// A child of about two and a half, 0.9 m tall: the head a fifth of the height,
// the legs shorter, the body rounder.
constexpr Fractions kSmallChild{0.095f, 0.04f,  0.012f, 0.10f,  0.08f,  0.42f,  0.05f,  0.035f, 0.055f, 0.038f,
                                0.14f,  0.028f, 0.165f, 0.19f,  0.028f, 0.024f};

constexpr float kChildUpTo = 0.9f;   // the small child's proportions at this height and below
constexpr float kAdultFrom = 1.4f;   // an adult's from here

float blend(float adult, float child, float t) { return adult + t * (child - adult); }

}  // namespace

Proportions proportionsOf(float height, float build) {
  const float t = std::clamp((kAdultFrom - height) / (kAdultFrom - kChildUpTo), 0.0f, 1.0f);
  auto fraction = [&](float Fractions::*member) { return blend(kAdult.*member, kSmallChild.*member, t) * height; };
  auto width = [&](float Fractions::*member) { return fraction(member) * build; };

  Proportions p;
  p.height = height;
  p.headRadius = fraction(&Fractions::headRadius);
  p.neckRadius = fraction(&Fractions::neckRadius);
  p.neckGap = fraction(&Fractions::neckGap);
  p.shoulderHeight = height - 2 * p.headRadius - p.neckGap;
  p.torsoAcross = width(&Fractions::torsoAcross);
  p.torsoAlong = width(&Fractions::torsoAlong);
  p.hipHeight = fraction(&Fractions::hipHeight);
  p.hipApart = width(&Fractions::hipApart);
  p.ankleHeight = fraction(&Fractions::ankleHeight);
  const float leg = p.hipHeight - p.ankleHeight;
  p.thigh = 0.47f * leg;
  p.shin = 0.53f * leg;
  p.thighRadius = width(&Fractions::thighRadius);
  p.shinRadius = width(&Fractions::shinRadius);
  p.footLength = fraction(&Fractions::footLength);
  p.footRadius = fraction(&Fractions::footRadius);
  p.upperArm = fraction(&Fractions::upperArm);
  p.forearm = fraction(&Fractions::forearm);
  p.upperArmRadius = width(&Fractions::upperArmRadius);
  p.forearmRadius = width(&Fractions::forearmRadius);
  // The arms hang just outside the torso, their tops level with its top.
  p.shoulderApart = p.torsoAcross + 0.6f * p.upperArmRadius;
  p.shoulderDrop = 1.1f * p.upperArmRadius;
  return p;
}

}  // namespace crowdscope::simcam
