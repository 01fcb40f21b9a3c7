/*
 * Appends arguments in call order, setting the union member that matches the tag, since readers
 * choose by tag.
 */
#include "ofxOscMessage.h"

void ofxOscMessage::addIntArg(std::int32_t value) {
  Argument argument{'i', {}};
  argument.intValue = value;
  arguments_.push_back(argument);
}

void ofxOscMessage::addFloatArg(float value) {
  Argument argument{'f', {}};
  argument.floatValue = value;
  arguments_.push_back(argument);
}
