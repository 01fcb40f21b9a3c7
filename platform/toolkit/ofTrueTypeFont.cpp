/*
 * Loads a font once into a single alpha texture and draws text from it as textured quads. loadFont
 * reads the file into memory, lets FreeType render the characters, packs the bitmaps side by side
 * and records each one's place and metrics in glyphs_; drawString turns those into quads. A
 * non-zero texture_ is the sign of a loaded font, and failure_ holds the reason while there is
 * none. Loading and drawing need a current GL context.
 */
#include "ofTrueTypeFont.h"

#include <fcntl.h>
#include <ft2build.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "ofGLUtils.h"
#include "ofUtils.h"

namespace {

// Sizes are points at the usual desktop resolution.
constexpr FT_UInt kDotsPerInch = 96;

struct FreeTypeLibraryCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FreeTypeFaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FreeTypeLibrary = std::unique_ptr<FT_LibraryRec_, FreeTypeLibraryCloser>;
using FreeTypeFace = std::unique_ptr<FT_FaceRec_, FreeTypeFaceCloser>;

struct RenderedGlyph {
  std::vector<unsigned char> coverage;  // rows x width, one byte per pixel
};

// Far above any TrueType font of a few alphabets.
constexpr off_t kMaxFontBytes = 64 << 20;

// The whole file, or "" in *failure with why it cannot be had. Opened without
// waiting, so that a named pipe is refused rather than waited on.
std::vector<FT_Byte> read_font_file(const std::string& path, std::string* failure) {
  std::vector<FT_Byte> bytes;
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) {
    *failure = std::strerror(errno);
    return bytes;
  }
  struct stat status {};
  // The checks look at the opened descriptor, not the path, so they hold for the very file that is
  // read below even if the path is replaced meanwhile.
  if (fstat(file, &status) != 0) {
    *failure = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    *failure = "not a regular file";
  } else if (status.st_size > kMaxFontBytes) {
    *failure = "larger than 64 MiB";
  } else {
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    // A read may deliver fewer bytes than asked for, so it is repeated until the size from fstat
    // is reached. A return of 0 before that means the file has shrunk; the partial content is then
    // dropped.
    while (done < bytes.size()) {
      const ssize_t got = read(file, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        *failure = got < 0 ? std::strerror(errno) : "shorter than it was a moment ago";
        bytes.clear();
        break;
      }
      done += static_cast<std::size_t>(got);
    }
  }
  close(file);
  return bytes;
}

}  // namespace

ofTrueTypeFont::~ofTrueTypeFont() {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
}

// The old texture goes first, so a failed load leaves the font unloaded rather than showing the
// previous face.
void ofTrueTypeFont::loadFont(const std::string& filename, int fontSize) {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
  texture_ = 0;
  std::error_code ignored;
  // With the error_code overload a failure yields an empty path instead of an exception, and
  // opening that path then fails with a reason of its own.
  path_ = std::filesystem::absolute(ofToDataPath(filename), ignored).lexically_normal().string();
  failureReported_ = false;
  failure_.clear();
  const std::vector<FT_Byte> file = read_font_file(path_, &failure_);
  if (!failure_.empty()) return;
  // Set in advance so that each early return below leaves a reason behind; it is cleared once the
  // texture exists.
  failure_ = "not a font that FreeType can read";

  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) return;
  FreeTypeLibrary library(rawLibrary);
  FT_Face rawFace = nullptr;
  if (FT_New_Memory_Face(library.get(), file.data(), static_cast<FT_Long>(file.size()), 0, &rawFace) != 0) return;
  // Declared after file and library, so it is destroyed before them: an open face still reads from
  // file's bytes, and closing the library first would already have freed the face.
  FreeTypeFace face(rawFace);
  // FreeType takes sizes in 1/64 point. A fontSize of 12 is passed as 768 and gives 12 * 96 / 72 =
  // 16 pixels per em.
  if (FT_Set_Char_Size(face.get(), fontSize * 64, fontSize * 64, kDotsPerInch, kDotsPerInch) != 0) {
    return;
  }

  // Render every glyph, then lay them side by side in one texture.
  std::array<RenderedGlyph, kCharacterCount> rendered;
  atlasWidth_ = 0;
  atlasHeight_ = 0;
  for (int i = 0; i < kCharacterCount; ++i) {
    // One character that fails to load abandons the whole font. glyphs_ is then partly
    // overwritten, which does no harm because drawString stops at the missing texture.
    if (FT_Load_Char(face.get(), kFirstCharacter + i, FT_LOAD_RENDER) != 0) return;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    Glyph& glyph = glyphs_[i];
    // Running sum of the widths before this one plus a blank column each: widths 0, 3 and 5 give
    // left columns 0, 1 and 5.
    glyph.atlasX = atlasWidth_;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // The advance comes in 1/64 pixel; the shift leaves whole pixels, so 640 becomes 10.
    glyph.advance = static_cast<int>(slot->advance.x >> 6);
    // The bitmap is copied because the face has a single glyph slot, which the next FT_Load_Char
    // overwrites. The atlas cannot be filled yet, as its size is known only after the last glyph.
    auto& coverage = rendered[i].coverage;
    coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
    for (int row = 0; row < glyph.rows; ++row) {
      // Rows in FreeType's buffer are pitch bytes apart, which can be more than the width, hence
      // the copy row by row.
      const unsigned char* source = bitmap.buffer + row * bitmap.pitch;
      std::copy(source, source + glyph.width, coverage.begin() + row * glyph.width);
    }
    atlasWidth_ += glyph.width + 1;  // a blank column keeps neighbours from bleeding
    atlasHeight_ = std::max(atlasHeight_, glyph.rows);
  }

  std::vector<unsigned char> atlas(static_cast<size_t>(atlasWidth_) * atlasHeight_, 0);
  for (int i = 0; i < kCharacterCount; ++i) {
    const Glyph& glyph = glyphs_[i];
    for (int row = 0; row < glyph.rows; ++row) {
      const auto source = rendered[i].coverage.begin() + row * glyph.width;
      // The glyphs hang from the atlas's top row; shorter ones leave zeros, that is transparent
      // pixels, below them.
      std::copy(source, source + glyph.width, atlas.begin() + row * atlasWidth_ + glyph.atlasX);
    }
  }
  texture_ = ofCreateTexture(GL_ALPHA, atlasWidth_, atlasHeight_, atlas.data());
  if (texture_ != 0) failure_.clear();
}

void ofTrueTypeFont::drawString(const std::string& text, float x, float y) const {
  if (!isLoaded()) {
    // Once, not once a text and frame: an installation's log would fill.
    if (!failureReported_) {
      std::printf("ofTrueTypeFont::drawString: no font loaded from \"%s\" (%s): no text is drawn\n",
                  path_.c_str(), failure_.c_str());
      failureReported_ = true;
    }
    return;
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBegin(GL_QUADS);
  float penX = x;
  for (const char character : text) {
    // 'A' is 65 and gives index 33. Bytes outside the range, such as a newline or the bytes of a
    // non-ASCII UTF-8 character, are skipped without moving the pen.
    const int index = static_cast<unsigned char>(character) - kFirstCharacter;
    if (index < 0 || index >= kCharacterCount) continue;
    const Glyph& glyph = glyphs_[index];
    const float left = penX + glyph.left;
    // FreeType measures top upwards from the baseline while y grows downwards: a baseline at 100
    // and a top of 9 put the first row at 91.
    const float top = y - glyph.top;
    const float u0 = static_cast<float>(glyph.atlasX) / atlasWidth_;
    const float u1 = static_cast<float>(glyph.atlasX + glyph.width) / atlasWidth_;
    const float v1 = static_cast<float>(glyph.rows) / atlasHeight_;
    glTexCoord2f(u0, 0);
    glVertex2f(left, top);
    glTexCoord2f(u1, 0);
    glVertex2f(left + glyph.width, top);
    glTexCoord2f(u1, v1);
    glVertex2f(left + glyph.width, top + glyph.rows);
    glTexCoord2f(u0, v1);
    glVertex2f(left, top + glyph.rows);
    penX += glyph.advance;
  }
  glEnd();
  glDisable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
}
