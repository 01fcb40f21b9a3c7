#include "sensor_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "projector_shadow.h"
#include "sensor_noise.h"
#include "simcam/pinhole.h"
#include "simcam/sensor_range.h"
#include "vector_loops/vector_loops.h"

namespace crowdscope::simcam {

namespace {

constexpr float kNearest = 0.5f;  // metres
constexpr float kNothing = std::numeric_limits<float>::infinity();  // the depth of a ray that meets nothing
// A neighbour this much farther or nearer (relative to the depth) marks a depth
// edge.
constexpr float kEdgeJump = 0.04f;

// Holes grow with the square of the distance: 0.5 % of the readings at 2 m, 2 %
// at 4 m, 4.5 % at 6 m, in blocks of 2 x 2 pixels (a sensor matches its pattern
// over a window of pixels, and loses the match for all of them at once). Over
// the last part of the range the readings fade out, in such blocks too.
constexpr float kHolesPerSquareMetre = 0.00125f;
constexpr std::uint32_t kHoleStream = 0x61c88647u;
constexpr float kFadingPart = 0.15f;

// Structured light: disparity = baseline * focal / depth, measured in eighths of
// a pixel, with a random error constant in disparity, which makes the depth error
// grow with the square of the distance: sigma 40 mm at 5 m.
constexpr float kStepsPerPixel = 8.0f;
constexpr float kErrorPerSquareMetre = 0.04f / 25.0f;  // sigma = this * depth^2

// Time of flight: readings in whole millimetres with an error that grows with
// the distance.
constexpr float kTimeOfFlightErrorPerMetre = 0.0015f;  // sigma = this * depth

// `condition ? yes : no` for integers, without a branch.
CROWDSCOPE_LOOP_BODY int choose(bool condition, int yes, int no) { return no ^ ((yes ^ no) & -static_cast<int>(condition)); }

// A pixel and its four neighbours (the pixel itself where the image ends): their
// true depths and their materials. Plain fields, which the vectoriser keeps in
// registers.
struct Neighbourhood {
  float centre, left, right, above, below;
  int material, leftMaterial, rightMaterial, aboveMaterial, belowMaterial;
};

// Whether a neighbour's depth jumps (infinite depths compare as jumps), and the
// neighbour across the largest jump: its depth, material and ReadingSource.
struct Edge {
  int atEdge;  // 0 or 1
  float across;
  int material;
  int source;
};

CROWDSCOPE_LOOP_BODY Edge edgeOf(const Neighbourhood& n) {
  const float limit = kEdgeJump * n.centre;
  const float left = std::fabs(n.left - n.centre), right = std::fabs(n.right - n.centre);
  const float above = std::fabs(n.above - n.centre), below = std::fabs(n.below - n.centre);
  const bool flat = (left <= limit) & (right <= limit) & (above <= limit) & (below <= limit);
  // The larger jump across and the larger jump up or down, then the larger of those.
  const bool toRight = right > left, toBelow = below > above;
  const float across = pick(toRight, right, left), upDown = pick(toBelow, below, above);
  const bool vertical = upDown > across;
  const float depth = pick(vertical, pick(toBelow, n.below, n.above), pick(toRight, n.right, n.left));
  const int material = choose(vertical, choose(toBelow, n.belowMaterial, n.aboveMaterial),
                              choose(toRight, n.rightMaterial, n.leftMaterial));
  const int source = choose(vertical, fromAbove + toBelow, fromLeft + toRight);
  return {static_cast<int>(!flat), depth, material, source};
}

// The probability of no reading at `depth`, where holes grow with the distance
// and readings fade out over the last part of the range.
struct Dropouts {
  float holesPerSquareMetre;  // 0: no holes
  float fadeStart;    // metres; beyond the range: no fade
  float perFadeWidth;  // 1 / the width of the fade, per metre

  CROWDSCOPE_LOOP_BODY float at(float depth) const {
    const float beyond = (depth - fadeStart) * perFadeWidth;
    const float t = pick(beyond < 0.0f, 0.0f, pick(beyond > 1.0f, 1.0f, beyond));
    return holesPerSquareMetre * depth * depth + t * t * (3.0f - 2.0f * t);
  }
};

struct Readout {
  // A pixel's bits under frameKey: 0-23 its noise, 24-30 how far it flies
  // (time of flight), 30 whether it jitters (structured light), 31 whether an
  // edge loses it. holeKey: a block's bits, whether it is a hole.
  std::uint32_t frameKey, holeKey;
  float nearestMm, farthestMm;
  Dropouts dropouts;
  // Structured light.
  float stepsAtOneMetre;  // disparity steps of a surface 1 m away
  float sigmaSteps;
  int edgeJitter;
  // Time of flight.
  int flyingPixels;
};

// A pixel's index in the image, and that of its block of 2 x 2.
struct Where {
  int pixel, block;
};

// A reading, in millimetres (0: none), and its ReadingSource.
struct Reading {
  std::uint16_t depth;
  int source;
};

CROWDSCOPE_LOOP_BODY std::uint16_t inRange(const Readout& r, float reading) {
  const int inside = (reading >= r.nearestMm) & (reading <= r.farthestMm);
  return static_cast<std::uint16_t>(static_cast<int>(reading + 0.5f) & -inside);
}

// One structured-light reading. Along depth edges about half the pixels lose
// the pattern; with edge jitter, an edge pixel shows its neighbour across the
// edge half of the time, which moves the edge by a pixel. Without integer
// multiplications (which SSE2 lacks for 32-bit lanes) or branches. A ray that
// meets nothing has an infinite depth and 0 disparity steps, as has a lost
// pixel; fewer than one step reads as out of range.
struct StructuredLight {
  CROWDSCOPE_LOOP_BODY static Reading read(const Readout& r, const Neighbourhood& n, int unlit, Where at) {
  const std::uint32_t bits = pixelBits(r.frameKey, at.pixel);
  const Edge edge = edgeOf(n);
  const bool moved = edge.atEdge & r.edgeJitter & static_cast<int>((bits >> 30) & 1);
  const float z = pick(moved, edge.across, n.centre);
  const int shown = choose(moved, edge.material, n.material);
  const bool lost = (edge.atEdge & static_cast<int>(bits >> 31)) | unlit | (shown != 0) |
                    (uniformFrom(pixelBits(r.holeKey, at.block)) < r.dropouts.at(z));
  const float measured = r.stepsAtOneMetre / z + r.sigmaSteps * normalFrom(bits) + 0.5f;
  const float wholeSteps = pick(lost, 0.0f, static_cast<float>(static_cast<int>(pick(measured < 1e6f, measured, 1e6f))));
  const float steps = pick(wholeSteps < 1.0f, 1.0f, wholeSteps);
  return {inRange(r, r.stepsAtOneMetre * 1000.0f / steps), choose(moved, edge.source, fromPixel)};
}
};

// One time-of-flight reading. Along depth edges a pixel mixes the light of both
// sides: its reading lies part-way to its neighbour across the edge.
struct TimeOfFlight {
  CROWDSCOPE_LOOP_BODY static Reading read(const Readout& r, const Neighbourhood& n, float multipath, Where at) {
  const std::uint32_t bits = pixelBits(r.frameKey, at.pixel);
  const Edge edge = edgeOf(n);
  const float share = static_cast<float>(static_cast<int>((bits >> 24) & 0x7f)) * (0.5f / 128.0f);
  const bool flying = edge.atEdge & r.flyingPixels & (edge.across < kNothing);
  const float z = pick(flying, n.centre + share * (edge.across - n.centre), n.centre) + multipath;
  const float measured = 1000.0f * (z + kTimeOfFlightErrorPerMetre * z * normalFrom(bits));
  const bool lost = (n.material != 0) | (uniformFrom(pixelBits(r.holeKey, at.block)) < r.dropouts.at(z));
  return {inRange(r, pick(lost | !(z < kNothing), 0.0f, measured)), fromPixel};
}
};

// A pixel read alone, without neighbours: on the image's border.
template <class Profile, class Extra>
CROWDSCOPE_LOOP_BODY void readAlone(const Readout& r, int column, int base, int blocks, const float* z,
                                    const std::uint8_t* material, const Extra* extra, std::uint16_t* depth,
                                    std::uint8_t* source) {
  const float c = z[column];
  const int m = material[column];
  const Reading reading =
      Profile::read(r, Neighbourhood{c, c, c, c, c, m, m, m, m, m}, extra[column], Where{base + column, blocks + (column >> 1)});
  depth[column] = reading.depth;
  source[column] = static_cast<std::uint8_t>(reading.source);
}

// Profile::read gives a pixel's reading; extra: what it takes per pixel besides
// the neighbourhood.
template <class Profile, class Extra>
CROWDSCOPE_LOOP_BODY void readRow(const Readout& r, int row, const float* z, const std::uint8_t* material,
                                  const Extra* extra, std::uint16_t* depth, std::uint8_t* source) {
  const int base = row * kWidth;
  const int blocks = (row >> 1) * (kWidth / 2);
  if (row == 0 || row == kHeight - 1) {
    for (int column = 0; column < kWidth; ++column) {
      readAlone<Profile>(r, column, base, blocks, z, material, extra, depth, source);
    }
    return;
  }
  readAlone<Profile>(r, 0, base, blocks, z, material, extra, depth, source);
  readAlone<Profile>(r, kWidth - 1, base, blocks, z, material, extra, depth, source);
  for (int column = 1; column < kWidth - 1; ++column) {
    const Neighbourhood n{z[column],
                          z[column - 1],
                          z[column + 1],
                          z[column - kWidth],
                          z[column + kWidth],
                          material[column],
                          material[column - 1],
                          material[column + 1],
                          material[column - kWidth],
                          material[column + kWidth]};
    const Reading reading = Profile::read(r, n, extra[column], Where{base + column, blocks + (column >> 1)});
    depth[column] = reading.depth;
    source[column] = static_cast<std::uint8_t>(reading.source);
  }
}

// The readings of rows first..last; z and material point at the first row's
// pixels and also hold the rows above and below, except at the image's top and
// bottom.
struct ReadStructuredLight {
  CROWDSCOPE_LOOP_BODY static void run(const Readout& r, int firstRow, int lastRow, const float* __restrict z,
                                       const std::uint8_t* __restrict material, const std::uint8_t* __restrict unlit,
                                       std::uint16_t* __restrict depth, std::uint8_t* __restrict source) {
    for (int row = firstRow, k = 0; row <= lastRow; ++row, k += kWidth) {
      readRow<StructuredLight>(r, row, z + k, material + k, unlit + k, depth + k, source + k);
    }
  }
};

struct ReadTimeOfFlight {
  CROWDSCOPE_LOOP_BODY static void run(const Readout& r, int firstRow, int lastRow, const float* __restrict z,
                                       const std::uint8_t* __restrict material, const float* __restrict multipath,
                                       std::uint16_t* __restrict depth, std::uint8_t* __restrict source) {
    for (int row = firstRow, k = 0; row <= lastRow; ++row, k += kWidth) {
      readRow<TimeOfFlight>(r, row, z + k, material + k, multipath + k, depth + k, source + k);
    }
  }
};

// The room's multipath error where the room shows (no person in front of it).
struct MultipathOfTheRoom {
  CROWDSCOPE_LOOP_BODY static void run(const float* __restrict depth, const float* __restrict room,
                                       const float* __restrict roomMultipath, int pixels, float* __restrict multipath) {
    for (int p = 0; p < pixels; ++p) multipath[p] = pick(depth[p] == room[p], roomMultipath[p], 0.0f);
  }
};

// With the model off the readings are the true depths up to the device's maximum.
struct ReadTrueDepths {
  CROWDSCOPE_LOOP_BODY static void run(const float* __restrict z, int pixels, std::uint16_t* __restrict depth,
                                       std::uint8_t* __restrict source) {
    const float deviceMax = kMaxDepth / 1000.0f;
    for (int p = 0; p < pixels; ++p) {
      depth[p] = static_cast<std::uint16_t>(pick(z[p] <= deviceMax, z[p], 0.0f) * 1000.0f + 0.5f);
      source[p] = fromPixel;
    }
  }
};

float rangeOf(const SensorModel& model) { return std::min(model.range, kMaxDepth / 1000.0f); }

}  // namespace

float fullReadingRange(const SensorModel& sensor) {
  return sensor.enabled && sensor.effects.rangeFade ? (1 - kFadingPart) * rangeOf(sensor) : rangeOf(sensor);
}

DepthSensor::DepthSensor(const SensorModel& model, InstructionSet instructions)
    : model_(model), instructions_(instructions), shadow_(instructions) {}

void DepthSensor::read(std::uint32_t frameId, int firstRow, int lastRow, const SensorView& view, std::uint16_t* depth,
                       std::uint8_t* source) {
  const int rows = lastRow - firstRow + 1;
  if (!model_.enabled) {
    runLoop<ReadTrueDepths>(instructions_, view.depth, rows * kWidth, depth, source);
    return;
  }
  const float range = rangeOf(model_);
  const SensorEffects& effects = model_.effects;
  Readout r{};
  r.frameKey = frameKey(model_.seed, frameId);
  r.holeKey = frameKey(model_.seed, frameId, kHoleStream);
  r.nearestMm = kNearest * 1000.0f;
  r.farthestMm = range * 1000.0f;
  r.dropouts.holesPerSquareMetre = effects.distanceHoles ? kHolesPerSquareMetre : 0.0f;
  r.dropouts.fadeStart = effects.rangeFade ? fullReadingRange(model_) : 2 * range;
  r.dropouts.perFadeWidth = 1 / (kFadingPart * range);
  const int pixels = rows * kWidth;
  if (model_.profile == SensorProfile::structuredLight) {
    unlit_.assign(pixels, 0);
    r.stepsAtOneMetre = kProjectorBaseline * static_cast<float>(focalLength()) * kStepsPerPixel;
    r.sigmaSteps = kErrorPerSquareMetre * r.stepsAtOneMetre;
    r.edgeJitter = effects.edgeJitter;
    if (effects.projectorShadow) shadow_.mark(view.depth, rows, unlit_.data());
    runLoop<ReadStructuredLight>(instructions_, r, firstRow, lastRow, view.depth, view.material, unlit_.data(), depth,
                                 source);
  } else {
    r.flyingPixels = effects.flyingPixels;
    multipath_.assign(pixels, 0.0f);
    if (view.roomMultipath) {
      runLoop<MultipathOfTheRoom>(instructions_, view.depth, view.room, view.roomMultipath, pixels, multipath_.data());
    }
    runLoop<ReadTimeOfFlight>(instructions_, r, firstRow, lastRow, view.depth, view.material, multipath_.data(), depth,
                              source);
  }
}

}  // namespace crowdscope::simcam
