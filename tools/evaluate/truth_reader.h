// Reads the simulated camera's ground truth as the camera writes it: the text
// file (floor plane, then per frame the people in view) and the person map (per
// frame, which person each pixel shows). Files of version 1 tell nothing of the
// hidden parts of a body: each person counts as wholly in view and unhidden.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "scorer.h"

namespace crowdscope::evaluate {

struct TruthFrame {
  uint32_t id = 0;
  uint32_t floorPixels = 0;
  std::vector<PersonInView> people;
  std::vector<uint16_t> personIds;
};

class TruthReader {
 public:
  // Throws std::runtime_error naming the file when one cannot be read, here and
  // in seek.
  TruthReader(const std::string& truthPath, const std::string& personMapPath, size_t pixels);

  // The floor of the frame read last (a bumped camera moves it).
  const FloorPlane& floor() const { return floor_; }

  // Reads on to the record of frameId, skipping frames never delivered; false
  // when the files end first.
  bool seek(uint32_t frameId, TruthFrame& frame);

 private:
  bool readNext(TruthFrame& frame);
  PersonInView parsePerson(const std::string& line, uint32_t frameId) const;

  std::string truthPath_;
  std::ifstream truth_;
  std::ifstream personMap_;
  size_t pixels_;
  int version_ = 0;
  FloorPlane floor_;
};

}  // namespace crowdscope::evaluate
