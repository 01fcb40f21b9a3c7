/*
 * Keeps a grey picture, one byte per pixel, in memory and in a GL texture of the same size.
 * setFromPixels allocates when needed, copies the pixels and uploads them; draw reads the texture
 * alone. Creating, updating and deleting the texture need its GL context to be current.
 */
#include "ofImage.h"

#include <algorithm>

#include "ofGLUtils.h"

ofImage::~ofImage() {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
}

void ofImage::allocate(int width, int height, ofImageType /*type*/) {
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * height, 0);
  if (texture_ != 0) glDeleteTextures(1, &texture_);
  texture_ = ofCreateTexture(GL_LUMINANCE, width, height, pixels_.data());
}

void ofImage::setFromPixels(const unsigned char* pixels, int width, int height, ofImageType type,
                            bool /*isRgbOrder*/) {
  // A texture of unchanged size is reused. From here on pixels_ holds width x height bytes, which
  // is also how many the copy reads from the caller.
  if (width != width_ || height != height_ || texture_ == 0) allocate(width, height, type);
  std::copy(pixels, pixels + pixels_.size(), pixels_.begin());
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Rows are packed without gaps; under GL's default alignment of 4, rows 5 pixels wide would be
  // read 8 bytes apart.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                  pixels_.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

void ofImage::draw(float x, float y, float width, float height) const {
  if (texture_ == 0) return;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(x, y);
  glTexCoord2f(1, 0);
  glVertex2f(x + width, y);
  glTexCoord2f(1, 1);
  glVertex2f(x + width, y + height);
  glTexCoord2f(0, 1);
  glVertex2f(x, y + height);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  // Texturing is switched off again so that shapes drawn later get the plain colour.
  glDisable(GL_TEXTURE_2D);
}
