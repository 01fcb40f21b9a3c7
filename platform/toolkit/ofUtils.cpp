/*
 * Converts integers to text and resolves names against one process-wide root. The root is prefixed
 * as it stands, so it must end in a slash.
 */
#include "ofUtils.h"

namespace {
std::string dataPathRoot = "data/";
}

std::string ofToString(int value) { return std::to_string(value); }

std::string ofToDataPath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  return dataPathRoot + path;
}

void ofSetDataPathRoot(const std::string& root) { dataPathRoot = root; }
