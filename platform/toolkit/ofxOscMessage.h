// One OSC message: an address and its int32 and float32 arguments in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ofxOscMessage {
 public:
  struct Argument {
    char tag;  // 'i' or 'f'
    union {
      std::int32_t intValue;
      float floatValue;
    };
  };

  void setAddress(const std::string& address) { address_ = address; }
  const std::string& getAddress() const { return address_; }
  void addIntArg(std::int32_t value);
  void addFloatArg(float value);
  const std::vector<Argument>& arguments() const { return arguments_; }

 private:
  std::string address_;
  std::vector<Argument> arguments_;
};
