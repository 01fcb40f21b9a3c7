/*
 * Puts what the simulated camera knows about each frame into up to three streams: a text file of
 * floor, frame and person lines, and two binary files of 16-bit id maps. The constructor opens
 * them and starts the text with its header and floor line; write() then appends one frame to each
 * stream that is open. A null stream is switched off, either by an empty path or by giveUp() after
 * a failure, and one failing leaves the others running.
 */
#include "simcam/truth_writer.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "simcam/pinhole.h"

namespace crowdscope::simcam {

TruthWriter::File TruthWriter::create(const std::string& path, const char* mode) {
  if (path.empty()) return nullptr;
  File file(std::fopen(path.c_str(), mode));
  if (!file) throw std::runtime_error("cannot create the ground-truth file " + path + ": " + std::strerror(errno));
  return file;
}

TruthWriter::TruthWriter(const TruthOutput& output, const Plane& floor)
    : truthPath_(output.path),
      personMapPath_(output.personMapPath),
      objectMapPath_(output.objectMapPath),
      truth_(create(output.path, "w")),
      personMap_(create(output.personMapPath, "wb")),
      objectMap_(create(output.objectMapPath, "wb")) {
  if (!truth_) return;
  std::fprintf(truth_.get(), "crowdscope-simcam-truth 3\n");
  writeFloor(floor);
  if (std::fflush(truth_.get()) != 0) {
    throw std::runtime_error("cannot write the ground-truth file " + output.path + ": " + std::strerror(errno));
  }
}

// Also remembers it, so that a floor line is written again only when the
// floor changes.
bool TruthWriter::writeFloor(const Plane& floor) {
  // The printed text is what gets compared, so a change too small to print counts as none: a
  // point.y going from 0.01 to 0.04 stays 0.0 and adds no line.
  char line[160];
  std::snprintf(line, sizeof line, "floor %.6f %.6f %.6f %.1f %.1f %.1f\n", floor.normal.x, floor.normal.y,
                floor.normal.z, floor.point.x, floor.point.y, floor.point.z);
  if (floorLine_ == line) return true;
  floorLine_ = line;
  return std::fputs(line, truth_.get()) >= 0;
}

void TruthWriter::write(const Frame& frame) {
  if (truth_) {
    std::FILE* out = truth_.get();
    // The first failure stops the rest of the frame's lines. The people count in the frame line
    // tells a reader how many person lines follow.
    bool written = writeFloor(frame.floor) &&
                   std::fprintf(out, "frame %u %llu %u %zu %u\n", frame.id,
                                static_cast<unsigned long long>(frame.timestamp), frame.floorPixels,
                                frame.people.size(), frame.movedPixels) > 0;
    for (const PersonTruth& p : frame.people) {
      written = written &&
                std::fprintf(out, "person %d %.1f %.1f %.1f %.2f %.2f %.1f %.1f %.1f %.1f %u %u %d %.0f %u\n", p.id,
                             p.floorPosition.x, p.floorPosition.y, p.floorPosition.z, p.centroidProjective.x,
                             p.centroidProjective.y, p.centroidProjective.z, p.centroidRealWorld.x,
                             p.centroidRealWorld.y, p.centroidRealWorld.z, p.pixels, p.silhouettePixels,
                             p.wholeInView ? 1 : 0, p.height, p.carriedPixels) > 0;
    }
    // Output is buffered, so a full disk may show only at this flush, which also lets a reader
    // follow the file frame by frame.
    if (!written || std::fflush(out) != 0) giveUp(truth_, truthPath_);
  }
  writeMap(frame, frame.personIds, personMap_, personMapPath_);
  writeMap(frame, frame.objectIds, objectMap_, objectMapPath_);
}

// A record: frame id (u32), 0 (u32), timestamp (u64), then the map; little-endian.
void TruthWriter::writeMap(const Frame& frame, const std::vector<std::uint16_t>& map, File& file,
                           const std::string& path) {
  if (!file) return;
  // The timestamp goes out low half first: 4294967298 becomes 2, then 1.
  const std::uint32_t header[4] = {frame.id, 0, static_cast<std::uint32_t>(frame.timestamp),
                                   static_cast<std::uint32_t>(frame.timestamp >> 32)};
  std::FILE* out = file.get();
  // The record holds no map length, so a reader must know it already. An empty map writes zero
  // items and counts as success.
  const bool written = std::fwrite(header, sizeof header, 1, out) == 1 &&
                       std::fwrite(map.data(), sizeof(std::uint16_t), map.size(), out) == map.size();
  if (!written || std::fflush(out) != 0) giveUp(file, path);
}

// A file that cannot take more (a full disk) is reported once and closed, so
// that the camera goes on and the reader sees where the truth ends.
void TruthWriter::giveUp(File& file, const std::string& path) {
  // The message must come before the reset, since closing the file may change errno.
  std::fprintf(stderr, "simulated camera: cannot write the ground-truth file %s: %s; no more truth goes there\n",
               path.c_str(), std::strerror(errno));
  file.reset();
}

}  // namespace crowdscope::simcam
