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

constexpr int kPixels = 640 * 480;

struct PersonLine {
  int id = 0;
  double floor[3] = {}, projective[3] = {}, world[3] = {};
  std::uint32_t pixels = 0, silhouette = 0;
  int whole = 0;
};

struct TruthFrame {
  std::uint64_t timestamp = 0;
  std::uint32_t floorPixels = 0;
  std::vector<PersonLine> people;
};

struct Truth {
  double floorNormal[3] = {}, floorPoint[3] = {};
  std::map<std::uint32_t, TruthFrame> frames;
};

Truth readTruth(const std::string& path) {
  Truth truth;
  std::ifstream in(path);
  std::string line, word;
  std::getline(in, line);
  EXPECT_EQ(line, "crowdscope-simcam-truth 2");
  std::uint32_t frameId = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    fields >> word;
    if (word == "floor") {
      for (double& v : truth.floorNormal) fields >> v;
      for (double& v : truth.floorPoint) fields >> v;
    } else if (word == "frame") {
      std::size_t people = 0;
      TruthFrame frame;
      fields >> frameId >> frame.timestamp >> frame.floorPixels >> people;
      truth.frames[frameId] = frame;
    } else if (word == "person") {
      PersonLine person;
      fields >> person.id;
      for (double& v : person.floor) fields >> v;
      for (double& v : person.projective) fields >> v;
      for (double& v : person.world) fields >> v;
      fields >> person.pixels >> person.silhouette >> person.whole;
      truth.frames[frameId].people.push_back(person);
    }
    EXPECT_FALSE(fields.fail()) << "unreadable truth line: " << line;
  }
  return truth;
}

// Person-map records by frame id.
std::map<std::uint32_t, std::vector<std::uint16_t>> readPersonMap(const std::string& path) {
  std::map<std::uint32_t, std::vector<std::uint16_t>> maps;
  std::ifstream in(path, std::ios::binary);
  std::uint32_t header[4];
  while (in.read(reinterpret_cast<char*>(header), sizeof header)) {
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
  for (int p = 0; p < kPixels; ++p) {
    if (personMap[p] == id) projective.push_back({float(p % 640), float(p / 640), float(depth[p])});
  }
  std::vector<XnPoint3D> world(projective.size());
  EXPECT_EQ(xnConvertProjectiveToRealWorld(depthNode, XnUInt32(projective.size()), projective.data(), world.data()),
            XN_STATUS_OK);
  double sum[3] = {0, 0, 0};
  for (const XnPoint3D& point : world) {
    sum[0] += point.X;
    sum[1] += point.Y;
    sum[2] += point.Z;
  }
  const double n = static_cast<double>(world.size());
  return {float(sum[0] / n), float(sum[1] / n), float(sum[2] / n)};
}

TEST(GroundTruth, AgreesWithTheDeliveredFrames) {
  const TemporaryFolder folder;
  const std::string truthPath = folder.path() + "/truth.txt";
  const std::string mapPath = folder.path() + "/truth.personmap";
  const std::string scene =
      "camera: {height: 2.3, tilt: 20}\n"
      "walls: [{from: [-4, 6], to: [4, 6], height: 3}]\n"
      "people:\n"
      "  - {id: 7, enter: 0, speed: 1.5, path: [[-1.5, 3.2], [1.5, 3.6]]}\n"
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
    ASSERT_NE(frame, truth.frames.end()) << "no truth for a delivered frame";
    ASSERT_EQ(personMaps.count(id), 1u) << "no person map for a delivered frame";
    EXPECT_EQ(frame->second.timestamp, timestamps[id]);
    const auto& personMap = personMaps.at(id);
    ASSERT_EQ(frame->second.people.size(), 2u);

    for (const PersonLine& person : frame->second.people) {
      SCOPED_TRACE("person " + std::to_string(person.id));
      std::uint32_t pixels = 0;
      double column = 0, row = 0, reading = 0;
      for (int p = 0; p < kPixels; ++p) {
        if (personMap[p] != person.id) continue;
        ASSERT_NE(depth[p], 0) << "the person map marks a pixel without a reading";
        ++pixels;
        column += p % 640;
        row += p / 640;
        reading += depth[p];
      }
      ASSERT_GT(pixels, 0u);
      EXPECT_EQ(person.pixels, pixels);
      EXPECT_GE(person.silhouette, person.pixels);
      if (person.id == 3) {
        EXPECT_EQ(person.whole, 1) << "standing in the middle of the view";
      }
      EXPECT_NEAR(person.projective[0], column / pixels, 0.01);
      EXPECT_NEAR(person.projective[1], row / pixels, 0.01);
      EXPECT_NEAR(person.projective[2], reading / pixels, 0.1);
      const XnPoint3D world = realWorldCentroid(camera.depth(), depth, personMap, person.id);
      EXPECT_NEAR(person.world[0], world.X, 0.5);
      EXPECT_NEAR(person.world[1], world.Y, 0.5);
      EXPECT_NEAR(person.world[2], world.Z, 0.5);

      // The floor point lies on the floor, below the visible body.
      const double* n = truth.floorNormal;
      const double* q = truth.floorPoint;
      const double* f = person.floor;
      EXPECT_NEAR(n[0] * (f[0] - q[0]) + n[1] * (f[1] - q[1]) + n[2] * (f[2] - q[2]), 0.0, 1.0);
      EXPECT_NEAR(f[0], world.X, 250.0);
    }
  }
}

}  // namespace
}  // namespace crowdscope::simcam::testing
