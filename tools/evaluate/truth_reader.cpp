#include "truth_reader.h"

#include <sstream>
#include <stdexcept>

namespace crowdscope::evaluate {

TruthReader::TruthReader(const std::string& truthPath, const std::string& personMapPath,
                         size_t pixels)
    : truthPath_(truthPath), truth_(truthPath), personMap_(personMapPath, std::ios::binary), pixels_(pixels) {
  if (!truth_) throw std::runtime_error("cannot read the ground truth " + truthPath);
  if (!personMap_) throw std::runtime_error("cannot read the person map " + personMapPath);
  std::string magic;
  int version = 0;
  std::string keyword;
  truth_ >> magic >> version >> keyword >> floor_.normal.x >> floor_.normal.y >> floor_.normal.z >>
      floor_.point.x >> floor_.point.y >> floor_.point.z;
  if (!truth_ || magic != "crowdscope-simcam-truth" || version != 1 || keyword != "floor") {
    throw std::runtime_error(truthPath + " is not a ground-truth file of version 1");
  }
}

bool TruthReader::readNext(TruthFrame& frame) {
  std::string keyword;
  uint64_t timestamp = 0;
  size_t people = 0;
  if (!(truth_ >> keyword >> frame.id >> timestamp >> frame.floorPixels >> people) ||
      keyword != "frame") {
    return false;
  }
  std::string line;
  std::getline(truth_, line);
  for (size_t i = 0; i < people; ++i) std::getline(truth_, line);

  uint32_t header[4];
  frame.personIds.resize(pixels_);
  if (!personMap_.read(reinterpret_cast<char*>(header), sizeof header) ||
      !personMap_.read(reinterpret_cast<char*>(frame.personIds.data()),
                       static_cast<std::streamsize>(pixels_ * sizeof(uint16_t)))) {
    return false;
  }
  if (header[0] != frame.id) {
    throw std::runtime_error(truthPath_ + " and its person map disagree at frame " +
                             std::to_string(frame.id));
  }
  return true;
}

bool TruthReader::seek(uint32_t frameId, TruthFrame& frame) {
  while (readNext(frame)) {
    if (frame.id == frameId) return true;
    if (frame.id > frameId) return false;
  }
  return false;
}

}  // namespace crowdscope::evaluate
