// crowdscope-evaluate: runs the simulated camera and the people-segmentation
// module over a scene and prints how they did against the ground truth.
//
//   crowdscope-evaluate SCENE.yaml [FRAMES]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "evaluation.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: crowdscope-evaluate SCENE.yaml [FRAMES]\n"
               "  runs the scene unpaced (FRAMES frames; default: its loop, or 20 s) and\n"
               "  scores the people-segmentation module against the ground truth\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return usage();
  int frames = 0;
  if (argc == 3) {
    char* end = nullptr;
    const long value = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || value < 1 || value > 1000000) {
      std::fprintf(stderr, "crowdscope-evaluate: FRAMES must be a whole number from 1 to 1000000, not '%s'\n",
                   argv[2]);
      return 2;
    }
    frames = static_cast<int>(value);
  }
  std::ifstream file(argv[1]);
  if (!file) {
    std::fprintf(stderr, "crowdscope-evaluate: cannot read the scene file '%s'\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << file.rdbuf();
  try {
    const crowdscope::evaluate::Evaluation evaluation = crowdscope::evaluate::evaluateScene(text.str(), frames);
    crowdscope::evaluate::printReport(evaluation.report, argv[1]);
    std::printf("  failed waits           %d\n", evaluation.failedWaits);
    std::printf("  time per frame         %.0f us mean, %.0f us max\n", evaluation.meanMicroseconds,
                evaluation.maxMicroseconds);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "crowdscope-evaluate: %s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
