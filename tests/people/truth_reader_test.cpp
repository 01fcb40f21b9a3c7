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

constexpr size_t kPixels = 4;

// A truth file and its person map, of one frame (id 7) whose pixels show
// persons 3 and 5, in files of this test's own.
class TruthFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string stem = ::testing::TempDir() + "truth-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                             std::to_string(getpid());
    truthPath_ = stem + ".txt";
    personMapPath_ = stem + ".personmap";
    std::ofstream map(personMapPath_, std::ios::binary);
    const uint32_t header[4] = {7, 0, 233333, 0};
    const uint16_t ids[kPixels] = {3, 3, 5, 0};
    map.write(reinterpret_cast<const char*>(header), sizeof header);
    map.write(reinterpret_cast<const char*>(ids), sizeof ids);
  }
  void TearDown() override {
    std::remove(truthPath_.c_str());
    std::remove(personMapPath_.c_str());
  }

  void writeTruth(int version, const std::string& person3, const std::string& person5) {
    std::ofstream truth(truthPath_);
    truth << "crowdscope-simcam-truth " << version << "\n"
          << "floor 0.000000 0.939693 0.342020 0.0 -2161.3 -786.6\n"
          << "frame 7 233333 120000 2\n"
          << "person 3 -1800.0 0.0 3000.0 100.50 200.25 3400.0 -1700.0 100.0 3400.0 " << person3 << "\n"
          << "person 5 600.0 0.0 3900.0 400.00 210.00 4100.0 650.0 90.0 4100.0 " << person5 << "\n";
  }

  TruthReader reader() const { return TruthReader(truthPath_, personMapPath_, kPixels); }

  std::string truthPath_;
  std::string personMapPath_;
};

TEST_F(TruthFiles, VersionTwoTellsSilhouettesAndWholeBodies) {
  writeTruth(2, "2 9 1", "1 4 0");
  TruthReader truth = reader();
  TruthFrame frame;
  ASSERT_TRUE(truth.seek(7, frame));
  EXPECT_DOUBLE_EQ(truth.floor().point.y, -2161.3);
  ASSERT_EQ(frame.people.size(), 2u);
  EXPECT_EQ(frame.people[0].id, 3);
  EXPECT_EQ(frame.people[0].silhouette, 9u);
  EXPECT_TRUE(frame.people[0].whole);
  EXPECT_EQ(frame.people[1].id, 5);
  EXPECT_EQ(frame.people[1].silhouette, 4u);
  EXPECT_FALSE(frame.people[1].whole);
  EXPECT_EQ(frame.personIds, (std::vector<uint16_t>{3, 3, 5, 0}));
}

TEST_F(TruthFiles, VersionOneTakesEveryoneAsWholeAndUnhidden) {
  writeTruth(1, "2", "1");
  TruthReader truth = reader();
  TruthFrame frame;
  ASSERT_TRUE(truth.seek(7, frame));
  ASSERT_EQ(frame.people.size(), 2u);
  EXPECT_EQ(frame.people[0].silhouette, 2u);
  EXPECT_TRUE(frame.people[0].whole);
  EXPECT_EQ(frame.people[1].silhouette, 1u);
  EXPECT_TRUE(frame.people[1].whole);
  EXPECT_FALSE(truth.seek(8, frame));
}

TEST_F(TruthFiles, RejectsFilesItCannotRead) {
  writeTruth(4, "2 9 1", "1 4 0");
  EXPECT_THROW(reader(), std::runtime_error);

  // A version 1 line in a version 2 file, a body neither whole nor cut, a
  // field too many.
  for (const char* person3 : {"2", "2 9 2", "2 9 1 1"}) {
    writeTruth(2, person3, "1 4 0");
    TruthReader truth = reader();
    TruthFrame frame;
    try {
      truth.seek(7, frame);
      ADD_FAILURE() << "read '" << person3 << "'";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(truthPath_ + ": frame 7"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace crowdscope::evaluate
