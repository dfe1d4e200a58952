// Glyphs of one TrueType font rasterized with FreeType into a single-channel atlas, per pixel
// size on first use. The renderer uploads the atlas rows that changed once per frame.
//
// After warm-up (every glyph and size on screen seen once) nothing here allocates: lookups of
// known glyphs are hash finds. When the atlas fills up it starts over at the next BeginFrame
// (glyphs asked for in the meantime come back empty), so a long run with many sizes cannot
// grow without bound.
//
// Ownership: owns the FreeType library, face and the atlas pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rb {

class GlyphAtlas {
 public:
  struct Glyph {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas coordinates; v0 is the bitmap's top row
    int width = 0, height = 0;             // bitmap pixels
    int bearingX = 0, bearingY = 0;        // bitmap's left and top from the pen on the baseline
    float advance = 0;                     // pixels to the next pen position
  };
  struct Metrics {
    float ascender = 0, descender = 0, lineHeight = 0;  // pixels; descender is negative
  };

  static constexpr int kSize = 2048;
  static constexpr int kMinPixels = 6, kMaxPixels = 160;

  GlyphAtlas();
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // Opens the first readable font of the list; false (after one log line) when none opens.
  bool Open(const std::vector<std::filesystem::path>& candidates);
  bool ready() const { return face_ != nullptr; }

  // Sizes are rounded to whole pixels within [kMinPixels, kMaxPixels].
  static int PixelSize(float fontSize);
  const Glyph& Get(char32_t codepoint, int pixels);
  Metrics MetricsFor(int pixels);

  void BeginFrame();
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // The rows written since the last call (first row, count); count 0 when nothing changed.
  bool TakeDirtyRows(int& firstRow, int& rowCount);
  // True once per start-over: every glyph's coordinates changed.
  std::uint64_t generation() const { return generation_; }

  // Decodes one UTF-8 code point at `i`, moving `i` past it; invalid bytes read as U+FFFD.
  static char32_t NextCodepoint(std::string_view text, std::size_t& i);

 private:
  bool SetSize(int pixels);
  void Clear();

  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  int currentPixels_ = 0;
  std::unordered_map<std::uint64_t, Glyph> glyphs_;
  std::unordered_map<int, Metrics> metrics_;
  std::vector<std::uint8_t> pixels_;
  int penX_ = 1, penY_ = 1, shelfHeight_ = 0;
  int dirtyMin_ = kSize, dirtyMax_ = -1;
  bool full_ = false;
  std::uint64_t generation_ = 0;
  Glyph empty_;
};

}  // namespace rb
