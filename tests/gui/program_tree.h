// A copy of the program laid out as a build is, three folders below a folder
// whose data/ holds the font or not, in a temporary tree of the test's own: the
// window's tests then do not depend on where the build folder lies.
#pragma once

#include <string>

namespace crowdscope::testing {

// What stands where the window reads its font.
enum class Font {
  Present,    // the project's font
  Missing,    // nothing
  NamedPipe,  // a FIFO, which no one writes
  NotAFont,   // a text file
};

class ProgramTree {
 public:
  explicit ProgramTree(Font font);
  ~ProgramTree();
  ProgramTree(const ProgramTree&) = delete;
  ProgramTree& operator=(const ProgramTree&) = delete;

  std::string program() const { return root_ + "/build/gui/bin/crowdscope"; }
  std::string font() const { return root_ + "/data/frabk.ttf"; }

 private:
  std::string root_;
};

}  // namespace crowdscope::testing
