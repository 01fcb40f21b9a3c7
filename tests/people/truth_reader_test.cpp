/*
 * Checks TruthReader against small truth files and binary maps that the fixture writes to disk.
 * Each test writes a truth file of some format version, opens a reader over it and seeks to a
 * frame, then compares the parsed fields and map pixels or expects an exception. The person map is
 * the same for every test, while the object map exists only where a test writes it.
 */
#include "truth_reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace crowdscope::evaluate {
namespace {

// Must equal the number of ids in each frame given to writeMap(), since the reader is told this
// size.
constexpr size_t kPixels = 4;

// Truth files of frames 7 and 8, whose pixels show persons 3 and 5, in files
// of this test's own.
class TruthFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and process id keep tests that run at the same time from overwriting each
    // other's files.
    const std::string stem = ::testing::TempDir() + "truth-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                             std::to_string(getpid());
    truthPath_ = stem + ".txt";
    personMapPath_ = stem + ".personmap";
    objectMapPath_ = stem + ".objectmap";
    writeMap(personMapPath_, {{3, 3, 5, 0}, {3, 5, 5, 0}});
  }
  void TearDown() override {
    for (const std::string& path : {truthPath_, personMapPath_, objectMapPath_}) std::remove(path.c_str());
  }

  // Each record is a 16-byte header followed by one 16-bit id per pixel, 24 bytes for four pixels.
  // Frame ids count up from 7 in the order given.
  static void writeMap(const std::string& path, const std::vector<std::vector<uint16_t>>& frames) {
    std::ofstream map(path, std::ios::binary);
    uint32_t id = 7;
    for (const std::vector<uint16_t>& ids : frames) {
      const uint32_t header[4] = {id++, 0, 233333, 0};
      map.write(reinterpret_cast<const char*>(header), sizeof header);
      map.write(reinterpret_cast<const char*>(ids.data()), std::streamsize(ids.size() * sizeof(uint16_t)));
    }
  }

  // Frame 7 of a file of the version, its people's lines ending in these fields.
  void writeTruth(int version, const std::string& person3, const std::string& person5,
                  const std::string& rest = "") {
    // From version 3 the frame line ends with the count of moved pixels, which the tests expect
    // back as movedPixels.
    const std::string moved = version >= 3 ? " 31" : "";
    // Opening truncates the file, so a second call within a test replaces the first version.
    std::ofstream truth(truthPath_);
    truth << "crowdscope-simcam-truth " << version << "\n"
          << "floor 0.000000 0.939693 0.342020 0.0 -2161.3 -786.6\n"
          << "frame 7 233333 120000 2" << moved << "\n"
          << "person 3 -1800.0 0.0 3000.0 100.50 200.25 3400.0 -1700.0 100.0 3400.0 " << person3 << "\n"
          << "person 5 600.0 0.0 3900.0 400.00 210.00 4100.0 650.0 90.0 4100.0 " << person5 << "\n"
          << rest;
  }

  TruthReader reader(bool objectMap = false) const {
    return TruthReader(truthPath_, personMapPath_, kPixels, objectMap ? objectMapPath_ : "");
  }

  std::string truthPath_;
  std::string personMapPath_;
  std::string objectMapPath_;
};

// The person tails hold, in order, pixels, silhouette, whole, height and carried: "1 4 0 1120.5 1"
// is one visible pixel out of a silhouette of 4, a cut body 1120.5 high and one carried reading.
// The second floor line applies from frame 8 on.
TEST_F(TruthFiles, VersionThreeFollowsTheFloorAndTellsMovedObjects) {
  writeTruth(3, "2 9 1 1750.0 0", "1 4 0 1120.5 1",
             "floor 0.017452 0.939550 0.341968 0.0 -2150.0 -780.0\n"
             "frame 8 266666 118000 0 12\n");
  writeMap(objectMapPath_, {{0, 0, 0, 1}, {0, 0, 0, 0}});
  TruthReader truth = reader(true);
  TruthFrame frame;
  ASSERT_TRUE(truth.seek(7, frame));
  EXPECT_DOUBLE_EQ(frame.floor.point.y, -2161.3);
  // The count comes from the frame line and not from the object map, which marks just one pixel
  // here.
  EXPECT_EQ(frame.movedPixels, 31u);
  ASSERT_EQ(frame.people.size(), 2u);
  EXPECT_EQ(frame.people[0].id, 3);
  EXPECT_EQ(frame.people[0].pixels, 2u);
  EXPECT_EQ(frame.people[0].silhouette, 9u);
  EXPECT_TRUE(frame.people[0].whole);
  EXPECT_DOUBLE_EQ(frame.people[0].height, 1750.0);
  EXPECT_EQ(frame.people[1].id, 5);
  EXPECT_FALSE(frame.people[1].whole);
  EXPECT_DOUBLE_EQ(frame.people[1].height, 1120.5);
  EXPECT_EQ(frame.people[1].carried, 1u);
  EXPECT_EQ(frame.personIds, (std::vector<uint16_t>{3, 3, 5, 0}));
  EXPECT_EQ(frame.objectIds, (std::vector<uint16_t>{0, 0, 0, 1}));

  ASSERT_TRUE(truth.seek(8, frame));
  EXPECT_DOUBLE_EQ(frame.floor.point.y, -2150.0);
  EXPECT_DOUBLE_EQ(frame.floor.normal.x, 0.017452);
  // The same TruthFrame is passed again, so this also shows that the people of frame 7 do not
  // linger.
  EXPECT_TRUE(frame.people.empty());
  EXPECT_EQ(frame.movedPixels, 12u);
  EXPECT_EQ(frame.personIds, (std::vector<uint16_t>{3, 5, 5, 0}));
}

TEST_F(TruthFiles, OlderVersionsLeaveOutWhatTheyDoNotTell) {
  writeTruth(2, "2 9 1", "1 4 0");
  TruthFrame frame;
  // The reader is a temporary that is gone after this line, so the frame must own what the checks
  // below read.
  ASSERT_TRUE(reader().seek(7, frame));
  EXPECT_EQ(frame.people[0].silhouette, 9u);
  EXPECT_FALSE(frame.people[1].whole);
  EXPECT_EQ(frame.people[1].carried, 0u);
  EXPECT_TRUE(frame.objectIds.empty());

  writeTruth(1, "2", "1");
  TruthReader truth = reader();
  ASSERT_TRUE(truth.seek(7, frame));
  ASSERT_EQ(frame.people.size(), 2u);
  // Version 1 gives only the visible pixels, so the silhouette falls back to that count and the
  // body counts as whole.
  EXPECT_EQ(frame.people[0].silhouette, 2u);
  EXPECT_TRUE(frame.people[0].whole);
  EXPECT_EQ(frame.people[1].silhouette, 1u);
  EXPECT_TRUE(frame.people[1].whole);
  // Running past the last frame returns false and does not throw.
  EXPECT_FALSE(truth.seek(9, frame));
}

TEST_F(TruthFiles, RejectsFilesItCannotRead) {
  writeTruth(4, "2 9 1", "1 4 0");
  EXPECT_THROW(reader(), std::runtime_error);
  writeTruth(3, "2 9 1 1750 0", "1 4 0 1750 0");
  // This test never writes the object map, so naming it must already fail in the constructor.
  EXPECT_THROW(reader(true), std::runtime_error) << "a missing object map";

  // A version 1 line in a version 2 file, a body neither whole nor cut, a
  // field too many, more carried readings than readings; a floor line cut short.
  struct Case {
    int version;
    const char* person3;
    const char* rest;
    const char* what;
  };
  for (const Case& c : {Case{2, "2", "", ": frame 7 has a malformed person line"},
                        Case{2, "2 9 2", "", ": frame 7 has a malformed person line"},
                        Case{2, "2 9 1 1", "", ": frame 7 has a malformed person line"},
                        Case{3, "2 9 1 1750 3", "", ": frame 7 has a malformed person line"},
                        Case{3, "2 9 1 1750 0", "floor 0 1 0\nframe 8 266666 0 0 0\n", ": a floor line"}}) {
    // Person 5's line always fits the version, which leaves the case's own line as the only fault.
    writeTruth(c.version, c.person3, c.version >= 3 ? "1 4 0 1750 0" : "1 4 0", c.rest);
    TruthReader truth = reader();
    TruthFrame frame;
    try {
      // Seeking frame 8 makes the reader pass all of frame 7 and the floor line after it, where
      // the last case breaks.
      truth.seek(8, frame);
      ADD_FAILURE() << "read '" << c.person3 << "' '" << c.rest << "'";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(truthPath_ + c.what), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace crowdscope::evaluate
