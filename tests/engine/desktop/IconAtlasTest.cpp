// The painted pictures: every sprite name the game's layout uses for an icon finds one, each
// picture holds ink inside its cell and none at the cell's edge (so neighbours never bleed into
// each other), and the batch draws a face as a panel plus a white picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/desktop/IconAtlas.h"
#include "engine/desktop/PngWriter.h"
#include "engine/desktop/UiBatch.h"

namespace rb {
namespace {

// Rows marked false only require that Find returns nothing; their look is a filler that is not
// compared. The pair "Pause" and "pause" holds the lookup to ignoring the capital there.
TEST(IconAtlasTest, SpriteNamesFindTheirPictureAndLook) {
  struct Case {
    const char* sprite;
    bool found;
    IconAtlas::Look look;
  } cases[] = {
      {"Pause", true, IconAtlas::Look::Face},       {"pause", true, IconAtlas::Look::Face},
      {"SoundOff", true, IconAtlas::Look::Face},    {"Coin", true, IconAtlas::Look::Picture},
      {"StarIcon", true, IconAtlas::Look::Picture}, {"ArrowDown", true, IconAtlas::Look::Picture},
      {"Panel", false, IconAtlas::Look::Face},      {"Icon", false, IconAtlas::Look::Face},
      {"", false, IconAtlas::Look::Face},
  };
  for (const Case& c : cases) {
    const auto icon = IconAtlas::Find(c.sprite);
    ASSERT_EQ(icon.has_value(), c.found) << c.sprite;
    if (icon) {
      EXPECT_EQ(icon->look, c.look) << c.sprite;
    }
  }
  // Two names may share one cell: the Icon suffix must lead to the same picture, not to a second
  // copy of it.
  EXPECT_EQ(IconAtlas::Find("Replay")->index, IconAtlas::Find("ReplayIcon")->index);
}

TEST(IconAtlasTest, EveryPictureHasInkInsideAndAClearBorder) {
  const IconAtlas atlas;
  if (const char* dir = std::getenv("RAGBRAWL_TEST_SHOTS")) {
    // Over a button blue, as the eye will meet them.
    std::vector<std::uint8_t> rgb;
    const auto& px = atlas.pixels();
    for (std::size_t i = 0; i < px.size(); i += 4)
      for (int k = 0; k < 3; ++k) {
        // Straight alpha blending, one channel at a time: a clear pixel comes out as the backing
        // 60, 110, 220 and an opaque one keeps its own colour.
        const float a = px[i + 3] / 255.0f, back = k == 0 ? 60.0f : k == 1 ? 110.0f : 220.0f;
        rgb.push_back(static_cast<std::uint8_t>(px[i + static_cast<std::size_t>(k)] * a + back * (1 - a)));
      }
    PngWriter::Write(std::string(dir) + "/icons.png", rgb.data(), IconAtlas::kWidth, IconAtlas::kHeight, 3);
  }
  const auto names = IconAtlas::Names();
  ASSERT_GE(names.size(), 17u);
  for (std::string_view name : names) {
    const int index = IconAtlas::Find(name)->index;
    float ink = 0.0f, border = 0.0f;
    for (int y = 0; y < IconAtlas::kCell; ++y)
      for (int x = 0; x < IconAtlas::kCell; ++x) {
        const float a = atlas.AlphaAt(index, x, y);
        ink += a;
        // The border is a band four pixels wide on each side. Its sum is later compared with
        // exactly zero, so even one faint antialiased pixel in the band fails the picture.
        if (x < 4 || y < 4 || x >= IconAtlas::kCell - 4 || y >= IconAtlas::kCell - 4) border += a;
      }
    // Dividing by the cell's area turns the ink sum into a share from 0 to 1, so the limits below
    // hold whatever kCell is.
    const float cell = static_cast<float>(IconAtlas::kCell * IconAtlas::kCell);
    EXPECT_GT(ink / cell, 0.08f) << name << ": hardly any ink";
    EXPECT_LT(ink / cell, 0.8f) << name << ": a filled square is no picture";
    EXPECT_EQ(border, 0.0f) << name << ": ink at the cell's edge";
  }
}

TEST(IconAtlasTest, TheBatchDrawsAFaceAsAPanelAndAWhitePictureAndABarePictureTinted) {
  GlyphAtlas glyphs;
  UiBatch batch(glyphs);
  UiDrawItem face;
  face.kind = UiDrawItem::Kind::Image;
  face.rect = {10, 10, 100, 100};
  face.color = {0.2f, 0.4f, 0.9f, 1.0f};
  face.sprite = "Pause";
  UiDrawItem bare = face;
  bare.sprite = "Coin";
  bare.color = {1.0f, 0.8f, 0.2f, 1.0f};
  batch.Begin();
  batch.Add(face);
  batch.Add(bare);
  const auto& v = batch.vertices();
  // Each quad is two triangles, six vertices, in the order added: the face's panel is 0 to 5, its
  // picture 6 to 11, the bare picture 12 to 17. The indices below read the first vertex of each
  // quad.
  ASSERT_EQ(v.size(), 18u) << "panel, picture on it, bare picture";
  EXPECT_EQ(v[0].kind, 0.0f);
  EXPECT_EQ(v[0].shape, static_cast<float>(UiBatch::Shape::Rounded));
  EXPECT_FLOAT_EQ(v[0].b, 0.9f);
  EXPECT_EQ(v[6].kind, 2.0f);
  EXPECT_FLOAT_EQ(v[6].r, 1.0f) << "the picture on a face is white";
  EXPECT_GT(v[6].x, 10.0f) << "and sits inside the panel";
  EXPECT_EQ(v[12].kind, 2.0f);
  EXPECT_FLOAT_EQ(v[12].g, 0.8f) << "a bare picture takes the image's colour";
}

TEST(IconAtlasTest, SmallerLevelsAverageCoverageWithoutDarkeningEdges) {
  // One opaque white pixel beside three clear black ones, and an odd last column.
  const std::vector<std::uint8_t> rgba = {255, 255, 255, 255, 0, 0, 0, 0, 9, 9, 9, 255,  //
                                          0,   0,   0,   0,   0, 0, 0, 0, 9, 9, 9, 255};
  // Only the left 2x2 block counts; the odd third column is dropped, and its 9s would show in the
  // colour if it leaked in. Alpha is the plain mean, 255 / 4 = 63.75, rounded to 64. Colour is
  // weighted by alpha, so the one white pixel gives 255 where a plain mean would give 64.
  const std::vector<std::uint8_t> half = IconAtlas::HalfSize(rgba, 3, 2);
  ASSERT_EQ(half.size(), 4u) << "3x2 halves to 1x1";
  EXPECT_EQ(half[0], 255) << "clear pixels lend the edge no black";
  EXPECT_EQ(half[3], 64) << "a quarter covered";
}

}  // namespace
}  // namespace rb
