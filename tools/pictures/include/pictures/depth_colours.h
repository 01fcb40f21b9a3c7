// Colouring of depth frames and of maps of people (truth or labels), so that a
// person can read them: near readings warm, far ones cool, missing ones black.
#pragma once

#include <cstdint>

#include "pictures/image.h"

namespace crowdscope::pictures {

// The depths, in millimetres, that the colours span; nearer and farther readings
// take the colour of the nearest or farthest end.
struct DepthScale {
  unsigned nearest = 500;
  unsigned farthest = 8000;
};

// Pixels without a reading (depth 0), in every picture.
constexpr Rgb kNoReading{0, 0, 0};

Rgb depthColour(std::uint16_t depth, DepthScale scale);

// The colour of a person or user id in maps: neighbouring ids differ clearly; the
// colours repeat after 19 ids.
Rgb idColour(int id);

// A frame of width x height depth readings (mm, rows from the top).
Image depthPicture(const std::uint16_t* depth, int width, int height, DepthScale scale);

// A map of ids beside its depth frame: each pixel with an id in that id's colour,
// the rest of the room in greys of its depth, no reading black, and each id's
// number written at the centre of its pixels. With a map of the room's moved
// objects (the camera's object map), their pixels without an id are striped in
// sand and grey, each object's number written as "#N" at its centre.
Image idMapPicture(const std::uint16_t* ids, const std::uint16_t* depth, int width, int height, DepthScale scale,
                   const std::uint16_t* movedObjects = nullptr);

// A colour bar of the scale, `width` pixels wide, with a tick and a number at
// every metre and a black square for no reading.
Image depthLegend(DepthScale scale, int width);

}  // namespace crowdscope::pictures
