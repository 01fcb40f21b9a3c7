#include "truth_reader.h"

#include <sstream>
#include <stdexcept>

namespace crowdscope::evaluate {
namespace {

// Version 2 adds each person's silhouette and whether the body lies wholly
// inside the picture; version 3 the moved objects' readings of a frame, each
// person's height and carried pixels, and a floor line again wherever the floor
// changes (a bumped camera).
constexpr int kOldestVersion = 1;
constexpr int kNewestVersion = 3;

}  // namespace

TruthReader::TruthReader(const std::string& truthPath, const std::string& personMapPath,
                         size_t pixels)
    : truthPath_(truthPath), truth_(truthPath), personMap_(personMapPath, std::ios::binary), pixels_(pixels) {
  if (!truth_) throw std::runtime_error("cannot read the ground truth " + truthPath);
  if (!personMap_) throw std::runtime_error("cannot read the person map " + personMapPath);
  std::string magic;
  std::string keyword;
  truth_ >> magic >> version_ >> keyword >> floor_.normal.x >> floor_.normal.y >> floor_.normal.z >>
      floor_.point.x >> floor_.point.y >> floor_.point.z;
  if (!truth_ || magic != "crowdscope-simcam-truth" || version_ < kOldestVersion ||
      version_ > kNewestVersion || keyword != "floor") {
    throw std::runtime_error(truthPath + " is not a ground-truth file of version 1, 2 or 3");
  }
}

// "person ID FX FY FZ COLUMN ROW DEPTH X Y Z PIXELS", in version 2 and later
// " SILHOUETTE WHOLE", in version 3 " HEIGHT CARRIED".
PersonInView TruthReader::parsePerson(const std::string& line, uint32_t frameId) const {
  std::istringstream in(line);
  std::string keyword;
  long id = 0;
  double position[9];
  uint32_t pixels = 0;
  in >> keyword >> id;
  for (double& value : position) in >> value;
  in >> pixels;
  PersonInView person;
  person.silhouette = pixels;
  int whole = 1;
  if (version_ >= 2) in >> person.silhouette >> whole;
  double height = 0;
  uint32_t carried = 0;
  if (version_ >= 3) in >> height >> carried;
  if (!in || keyword != "person" || id < 1 || id > 65535 || (whole != 0 && whole != 1) ||
      !(in >> std::ws).eof()) {
    throw std::runtime_error(truthPath_ + ": frame " + std::to_string(frameId) +
                             " has a malformed person line: '" + line + "'");
  }
  person.id = static_cast<uint16_t>(id);
  person.whole = whole == 1;
  return person;
}

bool TruthReader::readNext(TruthFrame& frame) {
  std::string keyword;
  uint64_t timestamp = 0;
  size_t people = 0;
  uint32_t moved = 0;
  while (truth_ >> keyword && keyword == "floor") {
    truth_ >> floor_.normal.x >> floor_.normal.y >> floor_.normal.z >> floor_.point.x >> floor_.point.y >>
        floor_.point.z;
  }
  if (!(truth_ >> frame.id >> timestamp >> frame.floorPixels >> people) || keyword != "frame" ||
      (version_ >= 3 && !(truth_ >> moved))) {
    return false;
  }
  std::string line;
  std::getline(truth_, line);
  frame.people.clear();
  for (size_t i = 0; i < people; ++i) {
    if (!std::getline(truth_, line)) return false;
    frame.people.push_back(parsePerson(line, frame.id));
  }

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
