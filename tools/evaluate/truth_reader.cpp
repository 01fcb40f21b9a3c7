#include "truth_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

namespace crowdscope::evaluate {
namespace {

// Version 2 adds each person's silhouette and whether the body lies wholly
// inside the picture; version 3 the readings of moved objects per frame, each
// person's height and carried readings, and repeated floor lines.
constexpr int kOldestVersion = 1;
constexpr int kNewestVersion = 3;

}  // namespace

TruthReader::TruthReader(const std::string& truthPath, const std::string& personMapPath, size_t pixels,
                         const std::string& objectMapPath)
    : truthPath_(truthPath),
      personMapPath_(personMapPath),
      objectMapPath_(objectMapPath),
      truth_(truthPath),
      personMap_(personMapPath, std::ios::binary),
      pixels_(pixels) {
  if (!truth_) throw std::runtime_error("cannot read the ground truth " + truthPath);
  if (!personMap_) throw std::runtime_error("cannot read the person map " + personMapPath);
  if (!objectMapPath.empty()) {
    objectMap_.open(objectMapPath, std::ios::binary);
    if (!objectMap_) throw std::runtime_error("cannot read the object map " + objectMapPath);
  }
  std::string magic;
  std::string keyword;
  truth_ >> magic >> version_ >> keyword;
  if (!truth_ || magic != "crowdscope-simcam-truth" || version_ < kOldestVersion ||
      version_ > kNewestVersion || keyword != "floor") {
    throw std::runtime_error(truthPath + " is not a ground-truth file of version 1, 2 or 3");
  }
  readFloor();
}

void TruthReader::malformed(const std::string& what) const {
  throw std::runtime_error(truthPath_ + ": " + what);
}

// "floor NX NY NZ PX PY PZ", after its keyword.
void TruthReader::readFloor() {
  FloorPlane& f = floor_;
  if (!(truth_ >> f.normal.x >> f.normal.y >> f.normal.z >> f.point.x >> f.point.y >> f.point.z)) {
    malformed("a floor line without its six numbers");
  }
}

// "person ID FX FY FZ COLUMN ROW DEPTH X Y Z PIXELS", in version 2
// " SILHOUETTE WHOLE", in version 3 " HEIGHT CARRIED".
PersonInView TruthReader::parsePerson(const std::string& line, uint32_t frameId) const {
  std::istringstream in(line);
  std::string keyword;
  long id = 0;
  double position[9];
  PersonInView person;
  in >> keyword >> id;
  for (double& value : position) in >> value;
  in >> person.pixels;
  person.silhouette = person.pixels;
  int whole = 1;
  if (version_ >= 2) in >> person.silhouette >> whole;
  if (version_ >= 3) in >> person.height >> person.carried;
  if (!in || keyword != "person" || id < 1 || id > 65535 || (whole != 0 && whole != 1) ||
      person.carried > person.pixels || !(in >> std::ws).eof()) {
    malformed("frame " + std::to_string(frameId) + " has a malformed person line: '" + line + "'");
  }
  person.id = static_cast<uint16_t>(id);
  person.whole = whole == 1;
  return person;
}

// One record of a binary map: a 16-byte header whose first word is the frame
// id, then the map. False when the file ends.
bool TruthReader::readMap(std::ifstream& file, const std::string& path, uint32_t frameId,
                          std::vector<uint16_t>& map) {
  uint32_t header[4];
  map.resize(pixels_);
  if (!file.read(reinterpret_cast<char*>(header), sizeof header) ||
      !file.read(reinterpret_cast<char*>(map.data()), static_cast<std::streamsize>(pixels_ * sizeof(uint16_t)))) {
    return false;
  }
  if (header[0] != frameId) {
    throw std::runtime_error(truthPath_ + " and " + path + " disagree at frame " + std::to_string(frameId));
  }
  return true;
}

bool TruthReader::readNext(TruthFrame& frame) {
  std::string keyword;
  while (truth_ >> keyword && keyword == "floor") readFloor();
  size_t people = 0;
  if (!truth_ || keyword != "frame" || !(truth_ >> frame.id >> frame.timestamp >> frame.floorPixels)) return false;
  frame.movedPixels = 0;
  if (!(truth_ >> people) || (version_ >= 3 && !(truth_ >> frame.movedPixels))) return false;
  frame.floor = floor_;
  std::string line;
  std::getline(truth_, line);
  if (line.find_first_not_of(' ') != std::string::npos) {
    malformed("frame " + std::to_string(frame.id) + " has a malformed frame line, ending in '" + line + "'");
  }
  frame.people.clear();
  for (size_t i = 0; i < people; ++i) {
    if (!std::getline(truth_, line)) return false;
    frame.people.push_back(parsePerson(line, frame.id));
  }
  if (!readMap(personMap_, personMapPath_, frame.id, frame.personIds)) return false;
  frame.objectIds.clear();
  return !objectMapPath_.empty() ? readMap(objectMap_, objectMapPath_, frame.id, frame.objectIds) : true;
}

void TruthReader::release(const std::string& path, std::ifstream& file) {
  const std::streamoff read = file.tellg();
  if (read <= 0) return;
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) return;
  // Where the file system cannot punch holes, the space is simply kept.
  fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, read);
  close(fd);
}

void TruthReader::releaseReadMaps() {
  release(personMapPath_, personMap_);
  if (!objectMapPath_.empty()) release(objectMapPath_, objectMap_);
}

bool TruthReader::seek(uint32_t frameId, TruthFrame& frame) {
  while (readNext(frame)) {
    if (frame.id == frameId) return true;
    if (frame.id > frameId) return false;
  }
  return false;
}

}  // namespace crowdscope::evaluate
