// The depth view in a real window: screenshots read back from the X server and
// checked pixel by pixel against what the tracking core makes of the same scene.
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "depth_view.h"
#include "reference_run.h"
#include "scenes.h"
#include "tracker_window.h"
#include "view_expectations.h"

namespace {

using namespace crowdscope::testing;

// Scene time 5 s: the person has stood still for a while.
constexpr int kSettledFrames = 150;

// The program's "floor plane: (point), <normal>" line, read back; the floor the
// segmentation fits moves by fractions of a millimetre from frame to frame.
std::optional<XnPlane3D> printed_floor(const std::string& output) {
  // Takes the last such line. While its newline is still missing, find gives npos and npos + 1
  // wraps to 0, so the text taken never ends in a newline and the comparison below rejects it.
  const size_t start = output.rfind("floor plane: ");
  if (start == std::string::npos) return std::nullopt;
  const std::string line = output.substr(start, output.find('\n', start) + 1 - start);
  XnPlane3D plane{};
  if (std::sscanf(line.c_str(), "floor plane: (%f,%f,%f), <%f,%f,%f>", &plane.ptPoint.X,
                  &plane.ptPoint.Y, &plane.ptPoint.Z, &plane.vNormal.X, &plane.vNormal.Y,
                  &plane.vNormal.Z) != 6) {
    return std::nullopt;
  }
  // Scanning alone is lenient: it ignores whatever follows the sixth number. Printing the values
  // again and comparing the text also checks the closing bracket, the spacing, the number of
  // decimals and the newline.
  char again[256];
  std::snprintf(again, sizeof again, "floor plane: (%f,%f,%f), <%f,%f,%f>\n", plane.ptPoint.X,
                plane.ptPoint.Y, plane.ptPoint.Z, plane.vNormal.X, plane.vNormal.Y,
                plane.vNormal.Z);
  if (line != again) return std::nullopt;
  return plane;
}

void expect_floor_line(ChildProcess& program, const XnPlane3D& expected) {
  // The key is handled some time after it was typed, so the output is polled until a complete line
  // can be read from it.
  ASSERT_TRUE(waitUntil(kPatience, [&] { return printed_floor(program.output()).has_value(); }))
      << program.output();
  const XnPlane3D plane = *printed_floor(program.output());
  // The plane is compared with tolerances because the program prints it for whichever frame is
  // current when it handles the key, not for the reference's last frame.
  EXPECT_NEAR(plane.ptPoint.X, expected.ptPoint.X, 1.0);
  EXPECT_NEAR(plane.ptPoint.Y, expected.ptPoint.Y, 1.0);
  EXPECT_NEAR(plane.ptPoint.Z, expected.ptPoint.Z, 1.0);
  EXPECT_NEAR(plane.vNormal.X, expected.vNormal.X, 1e-3);
  EXPECT_NEAR(plane.vNormal.Y, expected.vNormal.Y, 1e-3);
  EXPECT_NEAR(plane.vNormal.Z, expected.vNormal.Z, 1e-3);
}

// Each test calls start first, which fills the members in order: the reference, the overlay areas
// derived from it, the free pixels, the running window and a matching screenshot. The helpers
// below compare any later shot with the same reference. A test may replace free_ when other
// overlays are on view, and the mismatch counts follow it.
class DepthViewTest : public ::testing::Test {
 protected:
  // The reference of the scene, and the window once it shows that frame's
  // depth picture around the user's marker.
  void start(const std::string& scene, Font font = Font::Present) {
    reference_ = run_reference(scene, kSettledFrames);
    ASSERT_TRUE(reference_.users[0].present) << "the segmentation found no user in the scene";
    overlay_ = overlay_of(reference_.users[0]);
    std::vector<Rect> covered = areas_of(overlay_);
    // The square's area is left out of the comparison only when it is expected. With a floor, the
    // depth picture must show there too.
    if (!reference_.frame.floorAvailable) covered.push_back(kFloorSquare);
    free_ = FreeArea(covered);
    tracker_.emplace(scene, font);
    // The window plays the scene from its beginning, so early shots show the person elsewhere and
    // fail the condition. When the patience runs out, the last shot is returned without an error,
    // which is why the tests check shot_ again. The 256 is the full 16 x 16 square.
    shot_ = tracker_->waitForShot([&](const Screenshot& shot) {
      const bool squareShown = shot.count(kRed, 16, 16, 32, 32) == 256;
      return markerShown(shot, kRed) &&
             squareShown == !reference_.frame.floorAvailable && depthMismatches(shot) == 0;
    });
  }

  // All 10 x 10 pixels must have the colour, so a marker that is shifted or partly painted over
  // does not count.
  bool markerShown(const Screenshot& shot, const Pixel& colour) const {
    const Rect& m = overlay_.marker;
    return shot.count(colour, m.x0, m.y0, m.x1, m.y1) == 100;
  }
  // Reads free_ at the time of the call, so it has to be set before the first shot is judged.
  int depthMismatches(const Screenshot& shot) const {
    return mismatches(shot, free_, [&](int i) {
      return depth_grey(reference_.depth[i], reference_.maxDepth);
    });
  }
  int labelMismatches(const Screenshot& shot) const {
    return mismatches(shot, free_, [&](int i) { return label_grey(reference_.labels[i]); });
  }
  // Counts pixels of the colour without looking at the shape of the glyphs, so it shows that text
  // is there, not what it says.
  int textPixels(const Screenshot& shot, const Pixel& colour, const Rect& area) const {
    return shot.count(colour, area.x0, area.y0, area.x1, area.y1);
  }

  ReferenceRun reference_;
  UserOverlay overlay_{};
  // Nothing is covered until start sets the real areas; the class has no default constructor.
  FreeArea free_{{}};
  // Optional because the scene and font are known only when a test calls start; the program starts
  // at that point and lives until the fixture is destroyed.
  std::optional<TrackerWindow> tracker_;
  Screenshot shot_;
};

TEST_F(DepthViewTest, DepthPictureWithTheUsersMarkerNumberAndBoxInItsColour) {
  start(kStandingPerson);
  ASSERT_TRUE(reference_.frame.floorAvailable);
  EXPECT_EQ(tracker_->client().title(tracker_->window()), "Vantrel Tracker");
  ASSERT_EQ(shot_.width, 640);
  ASSERT_EQ(shot_.height, 480);
  EXPECT_EQ(depthMismatches(shot_), 0) << "the grey levels are depth x 255 / max depth";
  EXPECT_TRUE(markerShown(shot_, kRed)) << "user 1's 10 x 10 marker at (cx, cy)";
  // A low threshold rather than an exact count, since the number of fully red pixels depends on
  // how the font is rasterised.
  EXPECT_GT(textPixels(shot_, kRed, overlay_.number), 10) << "the number 1 above and left of it";
  const UserData& user = reference_.users[0];
  // With top 100 and bottom 300, line_pixels looks at the 201 rows from 100 to 300 and at least
  // 199 must be red, so a line may lack a pixel at either end.
  EXPECT_GE(line_pixels(shot_, kRed, overlay_.leftLine, true), user.bottom - user.top - 1);
  EXPECT_GE(line_pixels(shot_, kRed, overlay_.rightLine, true), user.bottom - user.top - 1);
  EXPECT_GE(line_pixels(shot_, kRed, overlay_.topLine, false), user.right - user.left - 1);
  EXPECT_GE(line_pixels(shot_, kRed, overlay_.bottomLine, false), user.right - user.left - 1);
  EXPECT_EQ(textPixels(shot_, kRed, {16, 16, 32, 32}), 0) << "no warning square with a floor";

  tracker_->typeKey(XK_f);
  expect_floor_line(tracker_->program(), reference_.frame.floorPlane);
}

TEST_F(DepthViewTest, RedSquareWhileTheFloorIsHidden) {
  start(kStandingPersonFloorHidden);
  ASSERT_FALSE(reference_.frame.floorAvailable);
  EXPECT_EQ(depthMismatches(shot_), 0);
  EXPECT_TRUE(markerShown(shot_, kRed)) << "users are drawn without a floor too";
  EXPECT_EQ(shot_.count(kRed, 16, 16, 32, 32), 256) << "the square covers (16, 16) to (32, 32)";
  // The area is one pixel larger on each side, 18 x 18 = 324 pixels. Still finding 256 means that
  // none of the 68 around the square is red.
  EXPECT_EQ(shot_.count(kRed, 15, 15, 33, 33), 256) << "and nothing around it";
  tracker_->typeKey(XK_f);  // the plane is printed even while no floor is known
  expect_floor_line(tracker_->program(), reference_.frame.floorPlane);
}

TEST_F(DepthViewTest, TimestampThenOffThenLabelsThenDepthAgain) {
  start(kStandingPerson);
  ASSERT_EQ(depthMismatches(shot_), 0);
  const Rect& stamp = kTimestampArea;
  EXPECT_EQ(textPixels(shot_, kDarkRed, stamp), 0) << "the timestamp starts hidden";

  tracker_->typeKey(XK_t);
  // The timestamp's dark red is a different pixel value from the red of user 1's overlays, so
  // neither is counted as the other.
  Screenshot shot = tracker_->waitForShot([&](const Screenshot& s) {
    return textPixels(s, kDarkRed, stamp) > 10;
  });
  EXPECT_GT(textPixels(shot, kDarkRed, stamp), 10) << "dark red digits on the baseline y 472";
  // All rows above the timestamp's area, over the full width: no digit may reach out of the part
  // that is left out below.
  EXPECT_EQ(textPixels(shot, kDarkRed, {0, 0, 640, 454}), 0);

  tracker_->typeKey(XK_d);  // Off: white, with only the overlays
  // From here on the timestamp stays on view and would count as wrong pixels, so its area joins
  // the covered ones for the rest of the test. The lambda is called on the spot to build the list.
  free_ = FreeArea([&] {
    auto covered = areas_of(overlay_);
    covered.push_back(stamp);
    return covered;
  }());
  // Shots taken before the key is handled still show the depth picture, hence the wait for a white
  // one.
  shot = tracker_->waitForShot([&](const Screenshot& s) {
    return mismatches(s, free_, [](int) { return 255; }) == 0;
  });
  EXPECT_EQ(mismatches(shot, free_, [](int) { return 255; }), 0) << "no picture in Off";
  EXPECT_TRUE(markerShown(shot, kRed));
  EXPECT_GT(textPixels(shot, kDarkRed, stamp), 10) << "the timestamp shows in every mode";

  tracker_->typeKey(XK_d);  // Labels: user 1 grey 8 on white
  shot = tracker_->waitForShot([&](const Screenshot& s) { return labelMismatches(s) == 0; });
  EXPECT_EQ(labelMismatches(shot), 0);
  // Makes sure that the comparison above had a person in it: a reference without labels would also
  // match a plain white window.
  EXPECT_GT(shot.count({8, 8, 8}, 0, 0, 640, 480), 1000);

  tracker_->typeKey(XK_d);  // Depth again
  shot = tracker_->waitForShot([&](const Screenshot& s) { return depthMismatches(s) == 0; });
  EXPECT_EQ(depthMismatches(shot), 0);
}

TEST_F(DepthViewTest, OtherKeysEscapeAndClicksChangeNothing) {
  start(kStandingPerson);
  ASSERT_EQ(depthMismatches(shot_), 0);
  TrackerWindow& tracker = *tracker_;
  // Capitals of the two keys that switch the picture and the timestamp: with shift they must do
  // neither.
  tracker.typeKey(XK_D, true);
  tracker.typeKey(XK_T, true);
  tracker.typeKey(XK_Escape);
  tracker.typeKey(XK_Left);
  tracker.typeKey(XK_F1);
  tracker.client().click(tracker.window(), 320, 240, 1);
  tracker.client().click(tracker.window(), 20, 20, 3);
  // The new datagrams show that frames were analysed after the input was sent, so the capture
  // below would show any effect of it.
  ASSERT_TRUE(tracker.letFramesPass(30)) << "frames go on being analysed";
  const Screenshot after = tracker.capture();
  // Compares every pixel, including the overlay areas that the mismatch counts leave out.
  EXPECT_TRUE(after.pixels == shot_.pixels) << "the same picture, overlays and all";
  EXPECT_TRUE(tracker.program().running());
}

TEST_F(DepthViewTest, A1280By720WindowScalesTheView) {
  start(kStandingPerson);
  tracker_->client().resize(tracker_->window(), 1280, 720);
  const UserData& user = reference_.users[0];
  // The marker spans window pixels (2 cx, 1.5 cy) to (2 cx + 20, 1.5 cy + 15).
  const Rect inside{2 * user.cx + 1, (3 * user.cy + 1) / 2 + 1, 2 * user.cx + 19,
                    (3 * user.cy) / 2 + 14};
  const int insideCount = (inside.x1 - inside.x0) * (inside.y1 - inside.y0);
  const Screenshot shot = tracker_->waitForShot([&](const Screenshot& s) {
    return s.width == 1280 && s.count(kRed, inside.x0, inside.y0, inside.x1, inside.y1) == insideCount;
  });
  ASSERT_EQ(shot.width, 1280);
  ASSERT_EQ(shot.height, 720);
  EXPECT_EQ(shot.count(kRed, inside.x0, inside.y0, inside.x1, inside.y1), insideCount);
  // One column on each side, just clear of the marker's edges at 2 cx and 2 cx + 20: red there
  // would mean that it was drawn too wide.
  EXPECT_EQ(shot.count(kRed, 2 * user.cx - 2, inside.y0, 2 * user.cx - 1, inside.y1), 0);
  EXPECT_EQ(shot.count(kRed, 2 * user.cx + 22, inside.y0, 2 * user.cx + 23, inside.y1), 0);

  // The picture is stretched over the whole window: where the depth picture is
  // even around a frame pixel, the window shows its grey at twice x, 1.5 times y.
  int checked = 0;
  // Samples every seventh pixel each way; the margin keeps the neighbours read below inside the
  // map.
  for (int y = 2; y < kMapHeight - 2; y += 7) {
    for (int x = 2; x < kMapWidth - 2; x += 7) {
      if (!free_.free(x, y) || (x < 40 && y < 40)) continue;
      const int grey = depth_grey(reference_.depth[y * kMapWidth + x], reference_.maxDepth);
      // All nine pixels of the 3 x 3 block must have the same grey, so that the result does not
      // depend on which neighbour the scaling picks at a pixel's border.
      bool even = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          even &= depth_grey(reference_.depth[(y + dy) * kMapWidth + x + dx],
                             reference_.maxDepth) == grey;
        }
      }
      if (!even) continue;
      // Frame pixel (100, 51) covers window columns 200 and 201 and rows 76.5 to 78; the one read
      // is (201, 77), which lies wholly inside.
      EXPECT_EQ(shot.at(2 * x + 1, y * 3 / 2 + 1), (Pixel{grey, grey, grey})) << x << "," << y;
      ++checked;
    }
  }
  // Uneven and covered places are skipped, so this makes sure that enough of the 91 x 68 = 6188
  // grid points were really compared.
  EXPECT_GT(checked, 1000);
}

TEST_F(DepthViewTest, CapitalFTogglesFullScreenAndBack) {
  start(kStandingPerson);
  tracker_->typeKey(XK_F, true);
  const UserData& user = reference_.users[0];
  // The 1600 x 1200 screen scales the frame by 2.5 both ways.
  const Rect inside{(5 * user.cx) / 2 + 1, (5 * user.cy) / 2 + 1, (5 * user.cx) / 2 + 24,
                    (5 * user.cy) / 2 + 24};
  Screenshot shot = tracker_->waitForShot([&](const Screenshot& s) {
    return s.width == 1600 && s.count(kRed, inside.x0, inside.y0, inside.x1, inside.y1) == 23 * 23;
  });
  EXPECT_EQ(shot.width, 1600);
  EXPECT_EQ(shot.height, 1200);
  EXPECT_EQ(shot.count(kRed, inside.x0, inside.y0, inside.x1, inside.y1), 23 * 23);

  tracker_->typeKey(XK_F, true);
  // The width is tested first, so the comparison in frame pixels is made only once the window is
  // back at its old width.
  shot = tracker_->waitForShot([&](const Screenshot& s) {
    return s.width == 640 && depthMismatches(s) == 0 && markerShown(s, kRed);
  });
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 480);
  EXPECT_EQ(depthMismatches(shot), 0);
}

// One way for the font file to be unusable: name labels the test, and cause is the text expected
// in brackets in the program's message.
struct UnusableFont {
  const char* name;
  Font font;
  const char* cause;
};

// GoogleTest finds this by its name and prints the parameter with it; otherwise a failure would
// show the struct as raw bytes.
void PrintTo(const UnusableFont& font, std::ostream* out) { *out << font.name; }

// The fixture already derives from Test, so only the parameter interface is added to it.
class WithoutAFont : public DepthViewTest, public ::testing::WithParamInterface<UnusableFont> {};

TEST_P(WithoutAFont, EverythingButTextIsDrawnAndTheCauseIsReportedOnce) {
  start(kStandingPerson, GetParam().font);
  // Only the marker and the box cover the picture: where the number would be,
  // the depth picture shows.
  const auto& o = overlay_;
  // start left the number's area out of its comparison. Narrowing the covered areas afterwards
  // makes the same shot prove that no number was drawn there.
  free_ = FreeArea({o.marker, o.leftLine, o.rightLine, o.topLine, o.bottomLine});
  EXPECT_EQ(depthMismatches(shot_), 0);
  EXPECT_TRUE(markerShown(shot_, kRed));
  const UserData& user = reference_.users[0];
  EXPECT_GE(line_pixels(shot_, kRed, o.leftLine, true), user.bottom - user.top - 1);

  tracker_->typeKey(XK_t);
  // Lets the key take effect and several more frames go by, so that a message repeated for each
  // frame would show up in the output.
  ASSERT_TRUE(tracker_->letFramesPass(10));
  EXPECT_EQ(depthMismatches(tracker_->capture()), 0) << "no timestamp either";
  EXPECT_TRUE(tracker_->program().running());
  const std::string output = tracker_->program().output();
  const std::string line = "ofTrueTypeFont::drawString: no font loaded from \"" + tracker_->tree().font() + "\" (" +
                           GetParam().cause + "): no text is drawn\n";
  EXPECT_NE(output.find(line), std::string::npos) << output.substr(0, 2000);
  // The first and the last occurrence are the same one, so the message was printed once although
  // text was due in many frames.
  EXPECT_EQ(output.find("ofTrueTypeFont"), output.rfind("ofTrueTypeFont")) << output.substr(0, 2000);
}

// The last argument turns each name into the end of the test's name, such as "/Missing";
// GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Fonts, WithoutAFont,
                         ::testing::Values(UnusableFont{"Missing", Font::Missing, "No such file or directory"},
                                           UnusableFont{"NamedPipe", Font::NamedPipe, "not a regular file"},
                                           UnusableFont{"NotAFont", Font::NotAFont,
                                                        "not a font that FreeType can read"}),
                         [](const ::testing::TestParamInfo<UnusableFont>& font) { return font.param.name; });

}  // namespace
