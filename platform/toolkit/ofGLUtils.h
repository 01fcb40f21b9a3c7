// Texture helpers shared by images and fonts.
#pragma once

#include <GL/gl.h>

// A linear-filtered, edge-clamped 2D texture of one-byte pixels (GL_LUMINANCE
// or GL_ALPHA), rows tightly packed.
GLuint ofCreateTexture(GLenum format, int width, int height, const unsigned char* pixels);
