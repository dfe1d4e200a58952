/*
 * Checks the steps that turn text and UI draw items into vertices: bytes to code points, sprite
 * names to shapes, strings to wrapped lines, and items to quads. The decoding and shape tests call
 * static functions and need no font. The others share a fixture that opens a glyph atlas and
 * builds a batch on it, and they are skipped when no font opens. Vertices are read after Begin,
 * which starts a fresh batch, and Add.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/desktop/DesktopFrontEnd.h"
#include "engine/desktop/GlyphAtlas.h"
#include "engine/desktop/UiBatch.h"

namespace rb {
namespace {

// A broken sequence gives one U+FFFD and leaves the next valid byte alone: C3 before "(" yields
// FFFD and then "(", while the two bytes E2 82 at the end yield a single FFFD.
TEST(GlyphAtlasTest, Utf8DecodesAndBadBytesReadAsReplacement) {
  struct Case {
    std::string text;
    std::vector<char32_t> expected;
  } cases[] = {
      {"Ab", {U'A', U'b'}},
      {"\xC3\xA9t\xC3\xA9", {0xE9, U't', 0xE9}},  // été
      {"\xE2\x82\xAC", {0x20AC}},                 // euro sign
      {"\xF0\x9F\x98\x80", {0x1F600}},            // four bytes
      {"\xFFx", {0xFFFD, U'x'}},                  // not a lead byte
      {"\xC3(", {0xFFFD, U'('}},                  // a lead byte without its follower
      {"ab\xE2\x82", {U'a', U'b', 0xFFFD}},       // cut short by the end
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got;
    // NextCodepoint advances i itself, so the loop has no increment; it must move on even over bad
    // bytes or the loop would not end.
    for (std::size_t i = 0; i < c.text.size();) got.push_back(GlyphAtlas::NextCodepoint(c.text, i));
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

// With an empty name the image type decides the shape; a known name decides by itself, so "Panel"
// is rounded even as Simple.
TEST(UiBatchTest, SpriteNamesPickTheShapesWeDraw) {
  struct Case {
    const char* sprite;
    Image::Type type;
    UiBatch::Shape shape;
  } cases[] = {
      {"", Image::Type::Simple, UiBatch::Shape::Rect},
      {"", Image::Type::Sliced, UiBatch::Shape::Rounded},
      {"JoystickBase", Image::Type::Simple, UiBatch::Shape::Ring},
      {"JoystickHandle", Image::Type::Simple, UiBatch::Shape::Disc},
      {"CoinIcon", Image::Type::Simple, UiBatch::Shape::Disc},
      {"Panel", Image::Type::Simple, UiBatch::Shape::Rounded},
  };
  for (const Case& c : cases) EXPECT_EQ(UiBatch::ShapeOf(c.sprite, c.type), c.shape) << c.sprite;
}

// Text needs the font; the machines we ship to have it (fonts-dejavu-core).
class UiBatchFontTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (!atlas.Open(DesktopFrontEnd::DefaultFonts({}))) GTEST_SKIP() << "no font installed";
  }
  // Must stay declared before batch, which is constructed from it.
  GlyphAtlas atlas;
  UiBatch batch{atlas};
};

TEST_F(UiBatchFontTest, TextWrapsAtSpacesAndNewlines) {
  std::vector<UiBatch::Line> lines;
  // Measured rather than written down, because glyph widths depend on the font that was opened.
  const float wordWidth = [&] {
    batch.LayoutLines("word", 20, 1e6f, lines);
    return lines[0].width;
  }();
  ASSERT_GT(wordWidth, 10.0f);

  const std::string text = "word word word";
  batch.LayoutLines(text, 20, 1e6f, lines);
  ASSERT_EQ(lines.size(), 1u);
  batch.LayoutLines(text, 20, wordWidth * 2.5f, lines);  // room for two words a line
  ASSERT_EQ(lines.size(), 2u);
  // Lines are begin and end offsets into the text, end exclusive. The space at the break belongs
  // to neither line.
  EXPECT_EQ(text.substr(lines[0].begin, lines[0].end - lines[0].begin), "word word");
  EXPECT_EQ(text.substr(lines[1].begin, lines[1].end - lines[1].begin), "word");
  EXPECT_LE(lines[0].width, wordWidth * 2.5f);

  const std::string broken = "a\nb\n";
  batch.LayoutLines(broken, 20, 1e6f, lines);
  // The closing newline opens a third, empty line.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(broken.substr(lines[1].begin, lines[1].end - lines[1].begin), "b");
  EXPECT_EQ(lines[2].begin, lines[2].end);

  batch.LayoutLines("unbreakable", 20, 5.0f, lines);  // a word wider than the box stands alone
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(UiBatchFontTest, TextIsAlignedInsideItsRectAndImagesCarryTheirFill) {
  UiDrawItem text;
  text.kind = UiDrawItem::Kind::Text;
  text.text = "PLAY";
  text.fontSize = 32;
  text.color = Color::White();
  text.rect = {100, 100, 400, 100};
  // Returns the bounding box of the drawn glyphs; r holds only the minima until the end.
  auto extent = [&](TextAnchor a) {
    text.alignment = a;
    batch.Begin();
    batch.Add(text);
    Rect r{1e9f, 1e9f, 0, 0};
    float x1 = -1e9f, y1 = -1e9f;
    for (const UiVertex& v : batch.vertices()) {
      EXPECT_EQ(v.kind, 1.0f);
      r.x = std::min(r.x, v.x), r.y = std::min(r.y, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    EXPECT_EQ(batch.vertices().size(), 4u * 6u);  // one quad per glyph
    return Rect::MinMax(r.x, r.y, x1, y1);
  };
  const Rect left = extent(TextAnchor::UpperLeft), centre = extent(TextAnchor::MiddleCenter),
             right = extent(TextAnchor::LowerRight);
  // The rect spans x 100 to 500 and y 100 to 200; the tolerances allow for the space around
  // glyphs.
  EXPECT_NEAR(left.xMin(), 100.0f, 4.0f);
  EXPECT_NEAR(right.xMax(), 500.0f, 4.0f);
  EXPECT_NEAR(centre.center().x, 300.0f, 2.0f);
  EXPECT_NEAR(centre.center().y, 150.0f, 4.0f);
  // Y points up, so upper text has the larger yMin.
  EXPECT_GT(left.yMin(), centre.yMin());
  EXPECT_GT(centre.yMin(), right.yMin());
  for (const Rect& r : {left, centre, right}) {
    EXPECT_GE(r.yMin(), 100.0f - 1.0f);
    EXPECT_LE(r.yMax(), 200.0f + 1.0f);
  }

  text.outlineColor = Color::Black();
  batch.Begin();
  batch.Add(text);
  EXPECT_EQ(batch.vertices().size(), 9u * 4u * 6u) << "eight outline copies under the glyphs";

  UiDrawItem bar;
  bar.kind = UiDrawItem::Kind::Image;
  bar.imageType = Image::Type::Filled;
  bar.fillMethod = Image::FillMethod::Radial360;
  bar.fillOrigin = 1;
  bar.fillAmount = 0.25f;
  bar.rect = {0, 0, 50, 50};
  bar.clipped = true;
  bar.clip = {10, 10, 20, 20};
  batch.Begin();
  batch.Add(bar);
  // A quarter-filled image is still one whole quad; the fill amount travels in its vertices.
  ASSERT_EQ(batch.vertices().size(), 6u);
  const UiVertex& v = batch.vertices()[0];
  // Method and origin share one number: 2 * 2 + 1 = 5 here.
  EXPECT_EQ(v.fillMode, 2.0f * 2 + 1);
  EXPECT_EQ(v.fill, 0.25f);
  EXPECT_EQ(v.clipX0, 10.0f);
  // The clip is carried as edges, not as a size: 10 + 20 = 30.
  EXPECT_EQ(v.clipY1, 30.0f);
  bar.fillAmount = 0.0f;  // nothing to draw
  batch.Begin();
  batch.Add(bar);
  EXPECT_TRUE(batch.vertices().empty());
}

}  // namespace
}  // namespace rb
