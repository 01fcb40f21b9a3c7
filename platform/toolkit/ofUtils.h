#pragma once

#include <string>

// Decimal text of the value, no leading zeros or spaces.
std::string ofToString(int value);

// A relative name is resolved under the data-path root; an absolute one is kept.
std::string ofToDataPath(const std::string& path);
// The root starts as "data/"; ofRunApp sets it to "../../../data/".
void ofSetDataPathRoot(const std::string& root);
