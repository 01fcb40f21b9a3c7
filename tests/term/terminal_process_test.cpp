// The pseudo-terminal the tracker's tests run it in: a child that ends ends a
// wait for its output at once, rather than at the wait's time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "terminal_process.h"

namespace {

using crowdscope::testing::ProcessOptions;
using crowdscope::testing::TerminalProcess;

TEST(TerminalProcessTest, AWaitForAConditionEndsWithTheOutput) {
  ProcessOptions options;
  options.arguments = {"-c", "echo ready"};
  TerminalProcess child("/bin/sh", options);
  EXPECT_TRUE(child.readUntil([&] { return child.output().find("ready") != std::string::npos; }, 20000))
      << child.output();

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(child.readUntil([] { return false; }, 60000));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 30) << "waited for the time-out after the child had ended";
  EXPECT_EQ(child.waitForExit(20000), 0);
}

}  // namespace
