// TrueType text drawn from a texture of pre-rendered glyphs (FreeType).
#pragma once

#include <GL/gl.h>

#include <array>
#include <string>

class ofTrueTypeFont {
 public:
  ofTrueTypeFont() = default;
  ~ofTrueTypeFont();
  ofTrueTypeFont(const ofTrueTypeFont&) = delete;
  ofTrueTypeFont& operator=(const ofTrueTypeFont&) = delete;

  // Resolves the name with ofToDataPath and loads the face at the given size,
  // anti-aliased, with the printable ASCII characters. Only a regular file is
  // read (a named pipe would block). On failure the font stays unloaded.
  void loadFont(const std::string& filename, int fontSize);
  bool isLoaded() const { return texture_ != 0; }

  // Draws the text in the current colour, starting at x with its baseline at y.
  // With no font loaded it draws nothing; the first such call after a load
  // prints one error line on stdout, with why the load failed.
  void drawString(const std::string& text, float x, float y) const;

 private:
  static constexpr int kFirstCharacter = 32;
  static constexpr int kCharacterCount = 95;  // ' ' to '~'

  struct Glyph {
    int atlasX = 0;  // left column of the glyph's bitmap in the texture
    int width = 0;
    int rows = 0;
    int left = 0;  // bitmap origin relative to the pen on the baseline
    int top = 0;
    int advance = 0;
  };

  std::array<Glyph, kCharacterCount> glyphs_{};
  int atlasWidth_ = 0;
  int atlasHeight_ = 0;
  GLuint texture_ = 0;
  std::string path_;
  std::string failure_ = "no font was loaded";  // why there is no texture
  mutable bool failureReported_ = false;
};
