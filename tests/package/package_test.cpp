// The Debian package as a user meets it: what it holds and needs, then
// installed, used and removed with dpkg in a throwaway root, which leaves the
// machine's own registry alone.
#include <X11/keysym.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "child_process.h"
#include "private_registry.h"
#include "read_file.h"
#include "throwaway_root.h"
#include "x_client.h"
#include "xvfb_server.h"

namespace crowdscope::testing {
namespace {

namespace fs = std::filesystem;

// Upper limit for a shell command, for the window to appear and for the time stamp to show;
// ThrowawayRoot::run has its own limit.
constexpr std::chrono::seconds kPatience{30};
constexpr const char* kRegistry = "/var/lib/ni/modules.xml";

// The one package that the build made for this test.
std::string packageFile() {
  std::vector<fs::path> packages;
  for (const auto& entry : fs::directory_iterator(CROWDSCOPE_PACKAGE_FOLDER)) {
    if (entry.path().extension() == ".deb") packages.push_back(entry.path());
  }
  // With two packages, say from successive builds, the unspecified directory order would decide
  // which one is tested.
  if (packages.size() != 1) throw std::runtime_error("expected one package in " CROWDSCOPE_PACKAGE_FOLDER);
  return packages[0].string();
}

// Callers paste the package path in unquoted, so it must hold no spaces or shell characters. A
// timeout or non-zero status fails the test without stopping it: the caller still gets what output
// there is.
std::string onTheMachine(const std::string& commandLine) {
  ChildProcess child("/bin/sh", {"-c", commandLine}, {});
  EXPECT_EQ(child.waitForExit(kPatience), 0) << commandLine << "\n" << child.errors();
  return child.output();
}

TEST(PackageFile, HoldsTheProgramsModulesFontAndManualsButNoSimulatedCamera) {
  const std::string listing = onTheMachine("dpkg-deb --contents " + packageFile());
  // The leading space and the newline pin each entry to a whole path at the end of a listing line.
  // Links are listed with their targets.
  for (const char* entry : {
           " ./usr/bin/crowdscope-term\n",
           " ./usr/bin/crowdscope -> ../lib/crowdscope/programs/gui/bin/crowdscope\n",
           " ./usr/lib/crowdscope/programs/gui/bin/crowdscope\n",
           " ./usr/lib/crowdscope/data -> ../../share/crowdscope\n",
           " ./usr/lib/crowdscope/modules/libcrowdscope_people.so\n",
           " ./usr/lib/crowdscope/modules/libcrowdscope_openni2.so\n",
           " ./usr/lib/crowdscope/modules/libcrowdscope_freenect.so\n",
           " ./usr/share/crowdscope/frabk.ttf\n",
           " ./usr/share/crowdscope/frabk.ttf.LICENSE\n",
           " ./usr/share/doc/crowdscope/README.md\n",
           " ./usr/share/doc/crowdscope/copyright\n",
           " ./usr/share/man/man1/crowdscope-term.1.gz\n",
           " ./usr/share/man/man1/crowdscope.1.gz\n",
       }) {
    EXPECT_NE(listing.find(entry), std::string::npos) << "missing:" << entry << listing;
  }
  EXPECT_EQ(listing.find("simcam"), std::string::npos) << listing;
}

TEST(PackageFile, DependsOnThePackagesOfTheLibrariesItUses) {
  std::set<std::string> names;
  std::stringstream depends(onTheMachine("dpkg-deb --field " + packageFile() + " Depends"));
  for (std::string entry; std::getline(depends, entry, ',');) {
    const size_t start = entry.find_first_not_of(" \n");
    // Keeps the bare name: in " libfoo1 (>= 2)" it starts at 1 and the next space is at 8, so 7
    // characters remain. Without a version the search finds nothing, and substr cuts the huge
    // length at the end of the entry.
    if (start != std::string::npos) names.insert(entry.substr(start, entry.find_first_of(" (\n", start) - start));
  }
  for (const char* name : {"openni-utils", "libopenni0", "libopenni2-0", "libfreenect0.5", "liblo7", "liboscpack1",
                           "libglut3.12", "libfreetype6", "libyaml-cpp0.7"}) {
    EXPECT_EQ(names.count(name), 1u) << name;
  }
}

// The package installed in a throwaway root.
class InstalledPackage : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef CROWDSCOPE_CROSS_BUILD
    GTEST_SKIP() << "the package is for another architecture than this machine's";
#endif
    if (geteuid() != 0) GTEST_SKIP() << "needs root for the throwaway root";
    machineRegistry_ = readFile(kRegistry);
    root_.emplace();
    registryBefore_ = readFile(root_->at(kRegistry));
    const CommandResult install = root_->run("dpkg --install " + packageFile());
    ASSERT_EQ(install.status, 0) << install.output;
  }
  void TearDown() override {
    // TearDown runs after a skip too. Then there is no root and machineRegistry_ was never read,
    // so the comparison would fail for no reason.
    if (root_) {
      EXPECT_EQ(readFile(kRegistry), machineRegistry_) << "the machine's own registry changed";
    }
  }
  std::string registry() const { return readFile(root_->at(kRegistry)); }

  // Optional because making it needs root and changes this process's mounts, so it waits for the
  // checks in SetUp. Each test has its own fixture and so starts from a fresh root.
  std::optional<ThrowawayRoot> root_;
  std::string machineRegistry_;
  std::string registryBefore_;
};

TEST_F(InstalledPackage, RegistersTheModulesAndRemovalLeavesTheRegistryAsItWas) {
  std::string expected = registryBefore_;
  // The new lines go right before the last closing tag, and the comparison is exact, so their
  // order and indentation count too. Without that tag rfind gives npos and insert throws.
  expected.insert(expected.rfind("</Modules>"),
                  "    <Module path=\"/usr/lib/crowdscope/modules/libcrowdscope_people.so\" />\n"
                  "    <Module path=\"/usr/lib/crowdscope/modules/libcrowdscope_openni2.so\" "
                  "configDir=\"/etc/crowdscope/openni2\" />\n"
                  "    <Module path=\"/usr/lib/crowdscope/modules/libcrowdscope_freenect.so\" "
                  "configDir=\"/etc/crowdscope/freenect\" />\n");
  EXPECT_EQ(registry(), expected);

  // Installed again, as an upgrade is: each module is registered once.
  const CommandResult again = root_->run("dpkg --install " + packageFile());
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(registry(), expected);

  const CommandResult removal = root_->run("dpkg --remove crowdscope");
  ASSERT_EQ(removal.status, 0) << removal.output;
  EXPECT_EQ(registry(), registryBefore_);
  EXPECT_TRUE(fs::exists(root_->at("/etc/crowdscope/openni2/openni2.yaml"))) << "settings stay until a purge";

  // The modules are already unregistered here, so the purge must take the settings folder and
  // leave the registry alone.
  const CommandResult purge = root_->run("dpkg --purge crowdscope");
  ASSERT_EQ(purge.status, 0) << purge.output;
  EXPECT_FALSE(fs::exists(root_->at("/etc/crowdscope")));
  EXPECT_EQ(registry(), registryBefore_);
}

TEST_F(InstalledPackage, TheTerminalTrackerFailsClearlyWithoutACamera) {
  const CommandResult run = root_->run("crowdscope-term 127.0.0.1 9");
  // A timeout would give -1, so 1 means that the program ended by itself. The root shares the
  // machine's devices: a connected depth camera could change the outcome.
  EXPECT_EQ(run.status, 1) << run.output;
  for (const char* line : {
           "OSC target: 127.0.0.1:9.\n",
           "OpenNI 2 bridge: OpenNI 2 found no depth camera (",
           "FAILURE: create depth generator - The device is not connected!\n",
           "OpenNI tried these modules for the depth generator: crowdscope FreenectDepthBridge (The device is not "
           "connected!)\n",
       }) {
    EXPECT_NE(run.output.find(line), std::string::npos) << "missing: " << line << "\n" << run.output;
  }
}

// The simulated camera and the people module of the build tree, in a private
// registry, give the window frames to draw; the font is the installed one.
TEST_F(InstalledPackage, TheWindowFindsItsFont) {
  const XvfbServer server;
  XClient client(server.display());
  const PrivateRegistry cameraRegistry(Modules::CameraAndPeople);
  // Started directly, since run() would wait for the program to end while the test needs its
  // window open. With exec the program replaces the shell and is itself the child process. The
  // environment is cleared on the way in, so the display and the registry must be passed
  // explicitly.
  ChildProcess window(kChroot,
                      root_->shellArguments("exec crowdscope 127.0.0.1 9 0",
                                            {"DISPLAY=" + server.display(),
                                             "OPEN_NI_INSTALL_PATH=" + cameraRegistry.root()}),
                      {});
  const auto found = client.waitForWindow("Vantrel Tracker", kPatience);
  ASSERT_TRUE(found.has_value()) << window.output() << window.errors();

  // The time stamp, in dark red in the bottom left corner.
  client.typeKey(*found, XK_t);
  const Pixel timestampColour{180, 0, 0};
  // The key is handled in another process, so the picture is polled until the text shows. An empty
  // capture counts as not drawn yet, and more than 10 pixels of the exact colour are needed, so a
  // few stray ones do not pass.
  const bool drawn = waitUntil(kPatience, [&] {
    const Screenshot shot = client.capture(*found);
    return shot.width > 0 && shot.count(timestampColour, 0, 454, 200, 480) > 10;
  });
  EXPECT_TRUE(drawn) << window.output() << window.errors();
  EXPECT_EQ(window.errors().find("no font loaded"), std::string::npos) << window.errors();
}

}  // namespace
}  // namespace crowdscope::testing
