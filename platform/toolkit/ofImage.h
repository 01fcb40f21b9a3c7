// A picture held in memory and as a texture.
#pragma once

#include <GL/gl.h>

#include <vector>

#include "ofConstants.h"

class ofImage {
 public:
  ofImage() = default;
  ~ofImage();
  ofImage(const ofImage&) = delete;
  ofImage& operator=(const ofImage&) = delete;

  void allocate(int width, int height, ofImageType type);
  // Copies width x height pixels and updates the texture.
  void setFromPixels(const unsigned char* pixels, int width, int height, ofImageType type,
                     bool isRgbOrder = true);
  // Draws the texture stretched over the rectangle, modulated by the current colour.
  void draw(float x, float y, float width, float height) const;

 private:
  std::vector<unsigned char> pixels_;
  int width_ = 0;
  int height_ = 0;
  GLuint texture_ = 0;
};
