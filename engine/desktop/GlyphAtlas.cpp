/*
 * Turns characters into bitmaps packed in one shared image, and UTF-8 text into code points. A
 * lookup goes to the glyph cache first; on a miss the font face is set to the size, FreeType
 * renders the glyph, and its pixels are copied to the pen position while the touched rows are
 * noted for upload. Open must succeed before glyphs can be rendered. A glyph that finds no room
 * marks the atlas full, and the wipe waits for BeginFrame, so coordinates handed out earlier in a
 * frame stay valid.
 */
#include "engine/desktop/GlyphAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

#include "platform/Engine.h"

namespace rb {

namespace {
FT_Library Lib(void* p) { return static_cast<FT_Library>(p); }
FT_Face Face(void* p) { return static_cast<FT_Face>(p); }
// Size in the high 32 bits, code point in the low: 'A' at 16 pixels is (16 << 32) | 65, so no two
// pairs share a key.
std::uint64_t Key(char32_t cp, int pixels) { return (static_cast<std::uint64_t>(pixels) << 32) | cp; }
}  // namespace

GlyphAtlas::GlyphAtlas() : pixels_(static_cast<std::size_t>(kSize) * kSize, 0) {}

GlyphAtlas::~GlyphAtlas() {
  // The face goes first, because closing the library also frees its faces and would leave this
  // handle dangling.
  if (face_) FT_Done_Face(Face(face_));
  if (library_) FT_Done_FreeType(Lib(library_));
}

bool GlyphAtlas::Open(const std::vector<std::filesystem::path>& candidates) {
  if (!library_) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
      Log::Problem("FreeType did not start; texts are not drawn");
      return false;
    }
    library_ = lib;
  }
  for (const auto& path : candidates) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) continue;
    FT_Face face = nullptr;
    if (FT_New_Face(Lib(library_), path.c_str(), 0, &face) == 0) {
      face_ = face;
      Log::Info("Font: " + path.string());
      return true;
    }
  }
  Log::Problem("No font could be opened (install fonts-dejavu-core); texts are not drawn");
  return false;
}

int GlyphAtlas::PixelSize(float fontSize) {
  // Written as a negation so that NaN also lands here. Otherwise 13.5 gives 14 and 400 gives 160.
  if (!(fontSize > 0.0f)) return kMinPixels;
  return std::clamp(static_cast<int>(std::lround(fontSize)), kMinPixels, kMaxPixels);
}

bool GlyphAtlas::SetSize(int pixels) {
  if (!face_) return false;
  // The face holds one size at a time, so text that alternates between sizes pays for a switch on
  // each cache miss.
  if (pixels == currentPixels_) return true;
  if (FT_Set_Pixel_Sizes(Face(face_), 0, static_cast<FT_UInt>(pixels)) != 0) return false;
  currentPixels_ = pixels;
  return true;
}

GlyphAtlas::Metrics GlyphAtlas::MetricsFor(int pixels) {
  if (auto it = metrics_.find(pixels); it != metrics_.end()) return it->second;
  Metrics m;
  if (SetSize(pixels)) {
    const FT_Size_Metrics& sm = Face(face_)->size->metrics;
    // FreeType gives these in 1/64 pixel: 1152 is 18 pixels.
    m.ascender = static_cast<float>(sm.ascender) / 64.0f;
    m.descender = static_cast<float>(sm.descender) / 64.0f;
    m.lineHeight = static_cast<float>(sm.height) / 64.0f;
  } else {
    // Estimates that keep layout working without a font: 20 pixels gives 16, -4 and 24.
    m = {static_cast<float>(pixels) * 0.8f, static_cast<float>(pixels) * -0.2f, static_cast<float>(pixels) * 1.2f};
  }
  metrics_.emplace(pixels, m);
  return m;
}

const GlyphAtlas::Glyph& GlyphAtlas::Get(char32_t codepoint, int pixels) {
  pixels = std::clamp(pixels, kMinPixels, kMaxPixels);
  const std::uint64_t key = Key(codepoint, pixels);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  // Comes after the cache lookup, so glyphs already packed still draw while the atlas is full.
  if (full_ || !SetSize(pixels)) return empty_;
  FT_Face face = Face(face_);
  FT_UInt index = FT_Get_Char_Index(face, codepoint);
  if (index == 0 && codepoint != U'?') index = FT_Get_Char_Index(face, U'?');  // a missing glyph shows as '?'
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return empty_;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bmp = slot->bitmap;
  Glyph g;
  g.width = static_cast<int>(bmp.width);
  g.height = static_cast<int>(bmp.rows);
  g.bearingX = slot->bitmap_left;
  g.bearingY = slot->bitmap_top;
  g.advance = static_cast<float>(slot->advance.x) / 64.0f;
  if (g.width > 0 && g.height > 0) {
    // Shelf packing with a pixel of gap so linear filtering never bleeds a neighbour in.
    if (penX_ + g.width + 1 > kSize) {
      // Starts a new shelf below the tallest glyph of this one. On a shelf, a 10 pixel glyph at x
      // 1 moves the pen to 12, leaving column 11 blank.
      penX_ = 1;
      penY_ += shelfHeight_ + 1;
      shelfHeight_ = 0;
    }
    if (penY_ + g.height + 1 > kSize || g.width + 2 > kSize) {
      full_ = true;
      return empty_;
    }
    for (int row = 0; row < g.height; ++row) {
      // Rows are copied one by one because the bitmap's pitch may differ from its width.
      const std::uint8_t* src = bmp.buffer + static_cast<std::ptrdiff_t>(row) * bmp.pitch;
      std::memcpy(&pixels_[static_cast<std::size_t>(penY_ + row) * kSize + static_cast<std::size_t>(penX_)], src,
                  static_cast<std::size_t>(g.width));
    }
    const float inv = 1.0f / static_cast<float>(kSize);
    g.u0 = static_cast<float>(penX_) * inv;
    g.v0 = static_cast<float>(penY_) * inv;
    g.u1 = static_cast<float>(penX_ + g.width) * inv;
    g.v1 = static_cast<float>(penY_ + g.height) * inv;
    dirtyMin_ = std::min(dirtyMin_, penY_);
    dirtyMax_ = std::max(dirtyMax_, penY_ + g.height);
    penX_ += g.width + 1;
    shelfHeight_ = std::max(shelfHeight_, g.height);
  }
  // Glyphs without pixels, such as a space, are cached too, for their advance. The reference
  // survives later insertions but not Clear.
  return glyphs_.emplace(key, g).first->second;
}

void GlyphAtlas::Clear() {
  glyphs_.clear();
  std::fill(pixels_.begin(), pixels_.end(), 0);
  penX_ = penY_ = 1;
  shelfHeight_ = 0;
  // Marks every row changed, so the erased pixels are uploaded as well.
  dirtyMin_ = 0;
  dirtyMax_ = kSize;
  full_ = false;
  ++generation_;
}

void GlyphAtlas::BeginFrame() {
  if (full_) {
    Log::Info("Glyph atlas full; starting it over");
    Clear();
  }
}

bool GlyphAtlas::TakeDirtyRows(int& firstRow, int& rowCount) {
  // Minimum above maximum means nothing was written. The end row is exclusive: a 12 pixel glyph at
  // row 1 gives first row 1, count 12.
  if (dirtyMax_ < dirtyMin_) return false;
  firstRow = dirtyMin_;
  rowCount = dirtyMax_ - dirtyMin_;
  dirtyMin_ = kSize;
  dirtyMax_ = -1;
  return rowCount > 0;
}

// Needs i < s.size(), and moves i by at least one byte, so a decoding loop ends. Bytes C3 A9 give
// (3 << 6) | 0x29 = 0xE9.
char32_t GlyphAtlas::NextCodepoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  int extra = 0;
  char32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + static_cast<std::size_t>(extra) >= s.size()) {  // cut short by the end of the text
    i = s.size();
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char cc = byte(i + static_cast<std::size_t>(k));
    if ((cc & 0xC0) != 0x80) {
      // Stops on the offending byte rather than past it, since it may start the next character.
      i += static_cast<std::size_t>(k);
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

}  // namespace rb
