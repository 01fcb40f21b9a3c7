// One OSC 1.0 message alone in a bundle with the immediate time tag, written
// byte for byte as oscpack writes it. Debian's oscpack writes no packet on
// 64-bit processors other than x86-64 (its osc::int32 is a long there, 8
// bytes, and OutboundPacketStream stops at its first check): the sender
// writes its bundles with this there.
#pragma once

#include <cstddef>

#include "ofxOscMessage.h"

// The bundle in buffer; its size, or 0 when it needs more than capacity bytes.
std::size_t writeImmediateBundle(const ofxOscMessage& message, char* buffer, std::size_t capacity);
