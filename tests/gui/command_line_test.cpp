/*
 * Checks how the arguments become host, port and frame rate, and how strictly the two numbers are
 * read. A port counts only if its whole text is a number in range, while the frame rate takes
 * whatever digits lead the text.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The program name goes in front as argv[0]. No null pointer follows the last argument, so the
// reading has to stop at the count.
CommandLine read(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "crowdscope");
  return read_command_line(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLineTest, PositionalArgumentsWithDefaults) {
  struct Case {
    std::vector<const char*> arguments;
    const char* host;
    int port;
    int frameRate;
  };
  const Case cases[] = {
      {{}, "localhost", 7770, 15},
      {{"10.0.0.2"}, "10.0.0.2", 7770, 15},
      {{"h", "9000"}, "h", 9000, 15},
      {{"h", "9000", "30"}, "h", 9000, 30},
      {{"h", "9000", "30", "extra", "more"}, "h", 9000, 30},
  };
  for (const Case& c : cases) {
    const CommandLine line = read(c.arguments);
    EXPECT_EQ(line.host, c.host);
    EXPECT_EQ(line.port, c.port);
    EXPECT_EQ(line.frameRate, c.frameRate);
  }
}

// Port 0 stands for none. 75237 must not wrap to 75237 - 65536 = 9701, and the leading zero of
// 07770 does not make it octal.
TEST(CommandLineTest, PortIsANumberFrom1To65535OrNone) {
  struct Case {
    const char* text;
    int port;
  };
  for (const Case& c : {Case{"1", 1}, Case{"65535", 65535}, Case{"07770", 7770}, Case{"0", 0},
                        Case{"65536", 0}, Case{"75237", 0}, Case{"99999999999", 0}, Case{"-1", 0},
                        Case{"+8", 0}, Case{" 42", 0}, Case{"7771x", 0}, Case{"abc", 0}, Case{"", 0}}) {
    EXPECT_EQ(read({"h", c.text}).port, c.port) << '"' << c.text << '"';
  }
}

// Blanks and a sign may lead, and reading stops at the first character that is no digit, so 1e3
// gives 1. Without digits the result is 0, the same as for a real "0".
TEST(CommandLineTest, FrameRateIsReadLikeAtoi) {
  struct Case {
    const char* text;
    int value;
  };
  for (const Case& c : {Case{"7771", 7771}, Case{"7771x", 7771}, Case{"abc", 0}, Case{"", 0},
                        Case{"  42", 42}, Case{"+8", 8}, Case{"-3", -3}, Case{"0", 0},
                        Case{"x12", 0}, Case{"1e3", 1}}) {
    EXPECT_EQ(read_decimal_integer(c.text), c.value) << '"' << c.text << '"';
  }
}

}  // namespace
