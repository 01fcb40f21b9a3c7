// One OSC 1.0 message alone in a bundle with the immediate time tag, as the
// sender sends it. oscpack writes it where it can; Debian's oscpack writes no
// packet on 64-bit processors other than x86-64 (its osc::int32 is a long
// there, 8 bytes, and OutboundPacketStream stops at its first check), where
// our own writer writes the same bytes.
#pragma once

#include <cstddef>

#include "ofxOscMessage.h"

// The bundle in buffer; its size, or 0 when it needs more than capacity bytes.
std::size_t writeImmediateBundle(const ofxOscMessage& message, char* buffer, std::size_t capacity);

// The same, by one writer alone: oscpack's only where oscpackWritesBundles().
bool oscpackWritesBundles();
std::size_t writeImmediateBundleWithOscpack(const ofxOscMessage& message, char* buffer, std::size_t capacity);
std::size_t writeImmediateBundleOurselves(const ofxOscMessage& message, char* buffer, std::size_t capacity);
