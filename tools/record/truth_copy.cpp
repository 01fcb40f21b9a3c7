/*
 * Filters the camera's text truth and binary person map down to the recorded frames, giving each a
 * new number from 1 and a time counted from the first. Both copies walk source and frame list
 * together in one pass, so the IDs must come in the same order in both. Running out of source
 * before the last frame is found is reported as a failure.
 */
#include "truth_copy.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace crowdscope::record {

namespace {

// Four 32-bit header words and two bytes for each pixel: 16 + 614400 = 614416 bytes.
constexpr std::size_t kPersonMapRecord = 16 + 640 * 480 * 2;

std::string copyTruthFile(const std::string& from, const std::vector<RecordedFrame>& frames, const std::string& to) {
  std::ifstream in(from);
  if (!in) return "cannot read the ground truth " + from;
  std::ofstream out(to);
  if (!out) return "cannot create " + to;
  // Needs at least one frame; copyTruth returns before this when there are none.
  const std::uint64_t start = frames.front().cameraTimestamp;
  std::size_t next = 0;
  int peopleToCopy = 0;  // person lines left of a copied frame
  std::string line;
  while (next < frames.size() && std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "frame") {
      unsigned long long id = 0, timestamp = 0;
      std::string rest;
      fields >> id >> timestamp;
      std::getline(fields, rest);
      // Cleared before the ID is compared, so that person lines after a skipped frame are dropped
      // too.
      peopleToCopy = 0;
      if (id != frames[next].cameraId) continue;
      // The rest keeps its leading space. If camera frame 41 is the first recorded, "frame 41
      // 5000000 300 2" becomes "frame 1 0 300 2".
      out << "frame " << next + 1 << ' ' << timestamp - start << rest << '\n';
      std::istringstream counts(rest);
      unsigned floorPixels = 0;
      counts >> floorPixels >> peopleToCopy;
      ++next;
    } else if (kind == "person") {
      if (peopleToCopy > 0) out << line << '\n', --peopleToCopy;
    } else {
      out << line << '\n';  // the version and the floor
    }
  }
  if (next < frames.size()) return "the ground truth " + from + " lacks frame " + std::to_string(frames[next].cameraId);
  out.flush();
  if (!out) return "cannot write " + to;
  return "";
}

std::string copyPersonMap(const std::string& from, const std::vector<RecordedFrame>& frames, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return "cannot read the person map " + from;
  std::ofstream out(to, std::ios::binary);
  if (!out) return "cannot create " + to;
  const std::uint64_t start = frames.front().cameraTimestamp;
  std::vector<char> record(kPersonMapRecord);
  std::size_t next = 0;
  while (next < frames.size() && in.read(record.data(), record.size())) {
    std::uint32_t header[4];
    std::copy(record.begin(), record.begin() + sizeof header, reinterpret_cast<char*>(header));
    if (header[0] != frames[next].cameraId) continue;
    // The time is split into a low word, header[2], and a high word, header[3]; it is joined
    // before subtracting so that a borrow crosses between them.
    const std::uint64_t timestamp = ((std::uint64_t(header[3]) << 32) | header[2]) - start;
    const std::uint32_t copied[4] = {std::uint32_t(next + 1), 0, std::uint32_t(timestamp), std::uint32_t(timestamp >> 32)};
    // Only the 16 header bytes are replaced; the pixels behind them go out as read.
    std::copy(reinterpret_cast<const char*>(copied), reinterpret_cast<const char*>(copied) + sizeof copied,
              record.begin());
    out.write(record.data(), record.size());
    ++next;
  }
  if (next < frames.size()) return "the person map " + from + " lacks frame " + std::to_string(frames[next].cameraId);
  out.flush();
  if (!out) return "cannot write " + to;
  return "";
}

}  // namespace

std::string copyTruth(const std::string& truthPath, const std::string& personMapPath,
                      const std::vector<RecordedFrame>& frames, const std::string& truthCopy,
                      const std::string& personMapCopy) {
  // An empty recording creates no copies and counts as success.
  if (frames.empty()) return "";
  if (!truthPath.empty()) {
    const std::string failure = copyTruthFile(truthPath, frames, truthCopy);
    // When the text truth fails, the person map is not attempted.
    if (!failure.empty()) return failure;
  }
  if (!personMapPath.empty()) return copyPersonMap(personMapPath, frames, personMapCopy);
  return "";
}

}  // namespace crowdscope::record
