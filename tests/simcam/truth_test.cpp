// The ground truth agrees with the frames OpenNI delivered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "camera_session.h"

namespace crowdscope::simcam::testing {
namespace {

// Each test runs a simulated camera from a scene text and copies the frames it reads through
// OpenNI, keyed by OpenNI's frame id. It then stops generation, parses the truth file and any
// per-pixel map with readTruth and readPersonMap, and looks up each delivered frame under the same
// id. Expected values are recomputed from the copied depth readings, so the truth is checked
// against what a reader of the camera got. The session must outlive the comparison where
// realWorldCentroid still converts points through its depth node.
constexpr int kPixels = 640 * 480;

// One "person" line, its fields declared in the order readTruth extracts them. Lengths are in mm:
// a scene height of 1.6 m is expected here as 1600.
struct PersonLine {
  int id = 0;
  double floor[3] = {}, projective[3] = {}, world[3] = {};
  std::uint32_t pixels = 0, silhouette = 0;
  int whole = 0;
  double height = 0;
  std::uint32_t carried = 0;
};

// The floor as a plane, given by its normal and one point on it.
struct FloorLine {
  double normal[3] = {}, point[3] = {};

  // Of a real-world point, mm.
  double heightOf(const XnPoint3D& p) const {
    // The dot product of the normal with the offset from the floor point is the signed distance in
    // mm, provided the normal has unit length. With normal (0, 1, 0) and point (0, -2300, 0), a
    // reading at (100, -700, 3000) is 1600 above the floor.
    return normal[0] * (p.X - point[0]) + normal[1] * (p.Y - point[1]) + normal[2] * (p.Z - point[2]);
  }
};

struct TruthFrame {
  std::uint64_t timestamp = 0;
  std::uint32_t floorPixels = 0, movedPixels = 0;
  std::vector<PersonLine> people;
  FloorLine floor;  // the last floor line before the frame
};

struct Truth {
  std::vector<FloorLine> floors;  // in the order of the file
  std::map<std::uint32_t, TruthFrame> frames;
};

// Checks with EXPECT, because a function that returns a value cannot use ASSERT: a bad line is
// reported and reading goes on.
Truth readTruth(const std::string& path) {
  Truth truth;
  std::ifstream in(path);
  std::string line, word;
  std::getline(in, line);
  EXPECT_EQ(line, "crowdscope-simcam-truth 3");
  // Lives outside the loop because a person line carries no frame id: it belongs to the frame line
  // read last.
  std::uint32_t frameId = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    // A blank line fails this extraction and is reported below; a line with an unknown first word
    // passes without being stored.
    fields >> word;
    if (word == "floor") {
      FloorLine floor;
      for (double& v : floor.normal) fields >> v;
      for (double& v : floor.point) fields >> v;
      truth.floors.push_back(floor);
    } else if (word == "frame") {
      std::size_t people = 0;
      TruthFrame frame;
      fields >> frameId >> frame.timestamp >> frame.floorPixels >> people >> frame.movedPixels;
      EXPECT_FALSE(truth.floors.empty()) << "a frame before the first floor line";
      // Each frame keeps its own copy of the floor in force, so a later floor line leaves earlier
      // frames as they were.
      if (!truth.floors.empty()) frame.floor = truth.floors.back();
      // A second frame line with the same id would replace the first one, together with the people
      // gathered for it.
      truth.frames[frameId] = frame;
    } else if (word == "person") {
      PersonLine person;
      fields >> person.id;
      for (double& v : person.floor) fields >> v;
      for (double& v : person.projective) fields >> v;
      for (double& v : person.world) fields >> v;
      fields >> person.pixels >> person.silhouette >> person.whole >> person.height >> person.carried;
      truth.frames[frameId].people.push_back(person);
    }
    // Catches a missing or non-numeric field in whichever branch ran; surplus text at the end of a
    // line goes unnoticed.
    EXPECT_FALSE(fields.fail()) << "unreadable truth line: " << line;
  }
  return truth;
}

// Person-map records by frame id.
std::map<std::uint32_t, std::vector<std::uint16_t>> readPersonMap(const std::string& path) {
  // A record is a header of four 32-bit words, the first being the frame id, then one 16-bit value
  // for each pixel, row by row. That makes 16 + 307200 * 2 = 614416 bytes. The object map has the
  // same layout and is read by this function too.
  std::map<std::uint32_t, std::vector<std::uint16_t>> maps;
  std::ifstream in(path, std::ios::binary);
  std::uint32_t header[4];
  while (in.read(reinterpret_cast<char*>(header), sizeof header)) {
    // Allocated anew for each record, since its storage is moved into the result below.
    std::vector<std::uint16_t> map(kPixels);
    in.read(reinterpret_cast<char*>(map.data()), kPixels * sizeof(std::uint16_t));
    EXPECT_TRUE(in) << "a person-map record is cut short";
    maps[header[0]] = std::move(map);
  }
  return maps;
}

// The mean real-world point of the pixels of one person, through OpenNI.
XnPoint3D realWorldCentroid(XnNodeHandle depthNode, const std::vector<XnDepthPixel>& depth,
                            const std::vector<std::uint16_t>& personMap, int id) {
  std::vector<XnPoint3D> projective;
  // Pixels are stored row by row: p = 1285 is column 1285 % 640 = 5 of row 1285 / 640 = 2.
  for (int p = 0; p < kPixels; ++p) {
    if (personMap[p] == id) projective.push_back({float(p % 640), float(p / 640), float(depth[p])});
  }
  std::vector<XnPoint3D> world(projective.size());
  EXPECT_EQ(xnConvertProjectiveToRealWorld(depthNode, XnUInt32(projective.size()), projective.data(), world.data()),
            XN_STATUS_OK);
  // Summed in double, as thousands of float coordinates added in float would lose precision.
  double sum[3] = {0, 0, 0};
  for (const XnPoint3D& point : world) {
    sum[0] += point.X;
    sum[1] += point.Y;
    sum[2] += point.Z;
  }
  // With no matching pixel this is zero and the result is not a number, so the caller first
  // asserts that the person has pixels.
  const double n = static_cast<double>(world.size());
  return {float(sum[0] / n), float(sum[1] / n), float(sum[2] / n)};
}

// Recounts each person's pixels, mean position and real-world centroid from the delivered frames,
// and compares them with the truth. One person walks with a suitcase and the other stands still,
// so both the carried and the empty-handed case are covered.
TEST(GroundTruth, AgreesWithTheDeliveredFrames) {
  const TemporaryFolder folder;
  const std::string truthPath = folder.path() + "/truth.txt";
  const std::string mapPath = folder.path() + "/truth.personmap";
  const std::string scene =
      "camera: {height: 2.3, tilt: 20}\n"
      "walls: [{from: [-4, 6], to: [4, 6], height: 3}]\n"
      "people:\n"
      "  - {id: 7, enter: 0, speed: 1.5, carries: suitcase, path: [[-1.5, 3.2], [1.5, 3.6]]}\n"
      "  - {id: 3, enter: 0, height: 1.6, leave: 100, path: [[0.4, 4.4]]}\n"
      "sensor: {model: on, seed: 9}\n"
      "pacing: unpaced\n"
      "truth: {path: " + truthPath + ", person_map: " + mapPath + "}\n";
  CameraSession camera(scene);
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  std::map<std::uint32_t, std::vector<XnDepthPixel>> delivered;
  std::map<std::uint32_t, XnUInt64> timestamps;
  for (int n = 0; n < 12; ++n) {
    ASSERT_EQ(camera.waitForFrame(), XN_STATUS_OK);
    const XnDepthPixel* map = xnGetDepthMap(camera.depth());
    const XnUInt32 id = xnGetFrameID(camera.depth());
    // Copied at once, because the buffer belongs to the depth node and the next update may
    // overwrite it.
    delivered[id].assign(map, map + kPixels);
    timestamps[id] = xnGetTimestamp(camera.depth());
  }

  // The camera writes ahead of the reader; stopping it completes the files.
  ASSERT_EQ(xnStopGeneratingAll(camera.context()), XN_STATUS_OK);
  const Truth truth = readTruth(truthPath);
  const auto personMaps = readPersonMap(mapPath);
  for (const auto& [id, depth] : delivered) {
    SCOPED_TRACE("frame " + std::to_string(id));
    const auto frame = truth.frames.find(id);
    // An ASSERT, since the iterator is dereferenced below.
    ASSERT_NE(frame, truth.frames.end()) << "no truth for a delivered frame";
    ASSERT_EQ(personMaps.count(id), 1u) << "no person map for a delivered frame";
    EXPECT_EQ(frame->second.timestamp, timestamps[id]);
    const auto& personMap = personMaps.at(id);
    // Both people enter at time 0, and the one who leaves does so long after these twelve frames.
    ASSERT_EQ(frame->second.people.size(), 2u);

    for (const PersonLine& person : frame->second.people) {
      SCOPED_TRACE("person " + std::to_string(person.id));
      std::uint32_t pixels = 0;
      double column = 0, row = 0, reading = 0;
      // The truth's own counts play no part here: the map says which pixels are the person's, the
      // delivered depth gives their readings.
      for (int p = 0; p < kPixels; ++p) {
        if (personMap[p] != person.id) continue;
        ASSERT_NE(depth[p], 0) << "the person map marks a pixel without a reading";
        ++pixels;
        column += p % 640;
        row += p / 640;
        reading += depth[p];
      }
      // Guards the divisions below and the mean in realWorldCentroid.
      ASSERT_GT(pixels, 0u);
      EXPECT_EQ(person.pixels, pixels);
      // The silhouette may be larger than the pixels with a reading, but never smaller.
      EXPECT_GE(person.silhouette, person.pixels);
      if (person.id == 3) {
        EXPECT_EQ(person.whole, 1) << "standing in the middle of the view";
        EXPECT_NEAR(person.height, 1600, 0.5) << "standing, arms down";
        EXPECT_EQ(person.carried, 0u);
      } else {
        // The carried pixels are a part of the person's pixels, so they must stay below the total.
        EXPECT_GT(person.carried, 100u) << "the suitcase";
        EXPECT_LT(person.carried, person.pixels);
        EXPECT_GT(person.height, 1650) << "walking, the body rising and falling a little";
        EXPECT_LE(person.height, 1750.5);
      }
      // The projective position is the plain mean of column, row and reading. Pixels 1285 and 1287
      // alone would give column (5 + 7) / 2 = 6 and row 2.
      EXPECT_NEAR(person.projective[0], column / pixels, 0.01);
      EXPECT_NEAR(person.projective[1], row / pixels, 0.01);
      EXPECT_NEAR(person.projective[2], reading / pixels, 0.1);
      // The conversion still goes through the camera's depth node, which has stopped generating
      // but not been destroyed.
      const XnPoint3D world = realWorldCentroid(camera.depth(), depth, personMap, person.id);
      EXPECT_NEAR(person.world[0], world.X, 0.5);
      EXPECT_NEAR(person.world[1], world.Y, 0.5);
      EXPECT_NEAR(person.world[2], world.Z, 0.5);

      // The floor point lies on the floor, below the visible body.
      const double* f = person.floor;
      EXPECT_NEAR(frame->second.floor.heightOf({float(f[0]), float(f[1]), float(f[2])}), 0.0, 1.0);
      // Only a loose bound in mm: the centroid is that of the visible surface, not of the spot the
      // person stands on.
      EXPECT_NEAR(f[0], world.X, 250.0);
    }
  }
}

// A chair pushed aside between 0.1 s and 0.2 s: the object map marks the
// readings that show it from then on, and MOVED counts them.
TEST(GroundTruth, MarksTheReadingsOfAMovedObject) {
  // No person map is asked for here, only the object map and the count of moved pixels on the
  // frame line.
  const TemporaryFolder folder;
  const std::string truthPath = folder.path() + "/truth.txt";
  const std::string objectMapPath = folder.path() + "/truth.objectmap";
  CameraSession camera(
      "camera: {height: 2.3, tilt: 20}\n"
      "objects: [{kind: box, size: [0.5, 0.5, 0.9], at: [0, 3.5], moves: [{time: 0.1}, {time: 0.2, at: [0.8, 3.8]}]}]\n"
      "pacing: unpaced\n"
      "truth: {path: " + truthPath + ", object_map: " + objectMapPath + "}\n");
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  std::map<std::uint32_t, std::vector<XnDepthPixel>> delivered;
  for (int n = 0; n < 10; ++n) {
    ASSERT_EQ(camera.waitForFrame(), XN_STATUS_OK);
    const XnDepthPixel* map = xnGetDepthMap(camera.depth());
    delivered[xnGetFrameID(camera.depth())].assign(map, map + kPixels);
  }
  ASSERT_EQ(xnStopGeneratingAll(camera.context()), XN_STATUS_OK);
  const Truth truth = readTruth(truthPath);
  const auto objectMaps = readPersonMap(objectMapPath);
  for (const auto& [id, depth] : delivered) {
    SCOPED_TRACE("frame " + std::to_string(id));
    // A delivered frame without a record makes at() throw, which fails the test.
    const std::vector<std::uint16_t>& objects = objectMaps.at(id);
    std::uint32_t marked = 0;
    for (int p = 0; p < kPixels; ++p) {
      // Zero means that no moved object shows at this pixel.
      if (objects[p] == 0) continue;
      ++marked;
      ASSERT_EQ(objects[p], 1) << "the only object";
      ASSERT_NE(depth[p], 0) << "a mark without a reading";
    }
    EXPECT_EQ(truth.frames.at(id).movedPixels, marked);
    // At 30 frames a second, frame 3 falls at 0.1 s and frame 6 at 0.2 s. Frames 4 and 5 lie
    // within the push, so for them only the count is compared.
    if (id <= 3) {
      EXPECT_EQ(marked, 0u) << "before the push";
    }
    if (id >= 6) {
      EXPECT_GT(marked, 3000u) << "after it";
    }
  }
}

// A camera knocked at 0.2 s turns by the bump's angle: the truth gives the new
// floor from the first frame after it, and the readings lie on the floor of
// their frame.
TEST(GroundTruth, FollowsTheFloorOfABumpedCamera) {
  // The sensor model is off, so that the readings can be held to the floor within a few mm.
  const TemporaryFolder folder;
  const std::string truthPath = folder.path() + "/truth.txt";
  CameraSession camera("camera: {height: 2.3, tilt: 20, bumps: [{time: 0.2, tilt: 4}]}\n"
                       "sensor: {model: off}\n"
                       "pacing: unpaced\n"
                       "truth: {path: " + truthPath + "}\n");
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  std::map<XnUInt32, std::vector<XnPoint3D>> readings;  // real-world points of each frame's lowest row
  for (int n = 0; n < 10; ++n) {
    ASSERT_EQ(camera.waitForFrame(), XN_STATUS_OK);
    const XnDepthPixel* map = xnGetDepthMap(camera.depth());
    std::vector<XnPoint3D> row;
    // Every eighth column gives 80 points across the lowest row, where the camera, tilted down,
    // sees the floor.
    for (int column = 0; column < 640; column += 8) {
      row.push_back({float(column), 479.0f, float(map[479 * 640 + column])});
    }
    std::vector<XnPoint3D> world(row.size());
    // Converted while the frame is current; only the real-world points are kept for later.
    ASSERT_EQ(xnConvertProjectiveToRealWorld(camera.depth(), XnUInt32(row.size()), row.data(), world.data()),
              XN_STATUS_OK);
    readings[xnGetFrameID(camera.depth())] = world;
  }
  ASSERT_EQ(xnStopGeneratingAll(camera.context()), XN_STATUS_OK);

  const Truth truth = readTruth(truthPath);
  // One floor line for the start and one for the bump; the indexing below relies on both.
  ASSERT_EQ(truth.floors.size(), 2u);
  const double* before = truth.floors[0].normal;
  const double* after = truth.floors[1].normal;
  const double cosine = before[0] * after[0] + before[1] * after[1] + before[2] * after[2];
  // The dot product of two unit normals is the cosine of the angle between them, about 0.99756 for
  // 4 degrees. Rounding may push it just above 1, where acos gives no number, hence the min.
  EXPECT_NEAR(std::acos(std::min(cosine, 1.0)) * 180 / M_PI, 4.0, 0.01);
  for (const auto& [id, points] : readings) {
    SCOPED_TRACE("frame " + std::to_string(id));
    const TruthFrame& frame = truth.frames.at(id);
    // The frame's time in microseconds at 30 frames a second: frame 5 gives 166666 and the first
    // floor, frame 6 gives 200000 and the second. The ull keeps the product in 64 bits; in 32 bits
    // it would wrap from frame 4295 on.
    const FloorLine& expected = truth.floors[id * 1000000ull / 30 >= 200000 ? 1 : 0];
    // Exact equality is right here, as both values are copies of the same parsed line.
    EXPECT_EQ(frame.floor.normal[1], expected.normal[1]);
    for (const XnPoint3D& point : points) EXPECT_NEAR(frame.floor.heightOf(point), 0.0, 5.0);
  }
}

}  // namespace
}  // namespace crowdscope::simcam::testing
