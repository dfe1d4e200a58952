/*
 * Turns UI draw items into one flat list of triangle vertices, six per quad, in the order they are
 * added, so later items lie over earlier ones. Begin empties the list, and Add sends each item to
 * a shape, an atlas picture or text. A vertex's `kind` tells these apart: 0 for shapes, 1 for
 * glyphs, 2 for pictures. Clip rectangle and colour travel in every vertex, so items with
 * different clips share the list. Text and AddCaret both lay out into lines_, which holds only the
 * latest layout.
 */
#include "engine/desktop/UiBatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace rb {

namespace {

// Ignores case in `name` only, so `word` must be given in lower case.
bool Has(std::string_view name, std::string_view word) {
  if (word.size() > name.size()) return false;
  for (std::size_t i = 0; i + word.size() <= name.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < word.size() && match; ++k)
      match = std::tolower(static_cast<unsigned char>(name[i + k])) == word[k];
    if (match) return true;
  }
  return false;
}

// Stands in for "no clip": a rectangle from -1e9 to 1e9 on both axes, so clipped and unclipped
// vertices look alike.
constexpr float kNoClip = 1e9f;

}  // namespace

// Picks a shape from words in the sprite's name, and the first match wins: "KnobRing" is a ring
// although it also contains a disc word, and "CoinIcon" is a disc. Names without a known word get
// rounded corners.
UiBatch::Shape UiBatch::ShapeOf(std::string_view sprite, Image::Type type) {
  if (sprite.empty()) return type == Image::Type::Sliced ? Shape::Rounded : Shape::Rect;
  if (Has(sprite, "backdrop")) return Shape::Rect;
  if (Has(sprite, "ring") || Has(sprite, "joystickbase")) return Shape::Ring;
  for (std::string_view w : {"circle", "dot", "knob", "handle", "coin", "disc"})
    if (Has(sprite, w)) return Shape::Disc;
  return Shape::Rounded;
}

// Clearing keeps the vector's capacity, so refilling it to a similar size needs no new allocation.
void UiBatch::Begin() { vertices_.clear(); }

void UiBatch::Add(const UiDrawItem& item) {
  if (item.color.a <= 0.0f && item.outlineColor.a <= 0.0f) return;
  if (item.rect.width <= 0.0f || item.rect.height <= 0.0f) {
    // Text still draws with an empty rectangle, because the rectangle only places and wraps it.
    if (item.kind != UiDrawItem::Kind::Text) return;
  }
  switch (item.kind) {
    case UiDrawItem::Kind::Image:
      if (item.fillAmount <= 0.0f) return;
      // AddIcon draws nothing when it returns false, so the plain shape replaces it and is never
      // drawn twice.
      if (!AddIcon(item, 0.0f)) Quad(item, item.rect, 0.0f, 0.0f, ShapeOf(item.sprite, item.imageType));
      break;
    case UiDrawItem::Kind::Marker: {
      // A marker turns only while its target is off the screen.
      const float turn = item.offscreen ? item.rotation : 0.0f;
      if (!AddIcon(item, turn)) Quad(item, item.rect, turn, 0.0f, ShapeOf(item.sprite, Image::Type::Simple));
      break;
    }
    case UiDrawItem::Kind::Text:
      Text(item);
      break;
  }
}

void UiBatch::Quad(const UiDrawItem& item, Rect r, float rotationDegrees, float kind, Shape shape) {
  const Color c = item.color;
  const Rect clip = item.clipped ? item.clip : Rect{-kNoClip, -kNoClip, 2 * kNoClip, 2 * kNoClip};
  const bool filled = item.kind == UiDrawItem::Kind::Image && item.imageType == Image::Type::Filled;
  // Packs method and origin into one number: method 1 with a non-zero origin gives 3, and -1 means
  // the quad is not a filled image.
  const float fillMode =
      filled ? static_cast<float>(2 * static_cast<int>(item.fillMethod) + (item.fillOrigin ? 1 : 0)) : -1.0f;
  const Vector2 centre = r.center();
  const float cs = std::cos(rotationDegrees * Mathf::Deg2Rad), sn = std::sin(rotationDegrees * Mathf::Deg2Rad);
  auto vertex = [&](float lx, float ly) {
    // lx, ly: pixels from the quad's bottom-left corner.
    const float dx = lx - r.width * 0.5f, dy = ly - r.height * 0.5f;
    UiVertex v{};
    v.x = centre.x + dx * cs - dy * sn;
    v.y = centre.y + dx * sn + dy * cs;
    // Here u and v are pixels within the quad, not atlas coordinates as in Picture and Glyphs.
    v.u = lx, v.v = ly;
    v.r = c.r, v.g = c.g, v.b = c.b, v.a = c.a;
    v.clipX0 = clip.xMin(), v.clipY0 = clip.yMin(), v.clipX1 = clip.xMax(), v.clipY1 = clip.yMax();
    v.kind = kind;
    v.shape = static_cast<float>(shape);
    v.fill = item.fillAmount;
    v.fillMode = fillMode;
    v.width = r.width, v.height = r.height;
    vertices_.push_back(v);
  };
  vertex(0, 0), vertex(r.width, 0), vertex(r.width, r.height);
  vertex(0, 0), vertex(r.width, r.height), vertex(0, r.height);
}

bool UiBatch::AddIcon(const UiDrawItem& item, float rotationDegrees) {
  if (item.sprite.empty()) return false;
  const std::optional<IconAtlas::Icon> icon = IconAtlas::Find(item.sprite);
  if (!icon) return false;
  const Rect r = item.rect;
  // This look is the whole image, tinted with the item's colour. Otherwise the item's colour goes
  // to a rounded plate and the icon lies on it in white, sharing only the alpha.
  if (icon->look == IconAtlas::Look::Picture) {
    Picture(item, r, rotationDegrees, *icon, item.color);
    return true;
  }
  Quad(item, r, rotationDegrees, 0.0f, Shape::Rounded);
  // A wide button keeps its middle for its label: the picture stands at its left end.
  const bool wide = r.width > 1.6f * r.height;
  // A 200 by 50 button gets a 31 pixel picture centred 28 pixels from its left edge; an 80 by 80
  // one gets 48 pixels in the middle.
  const float side = wide ? 0.62f * r.height : 0.6f * std::min(r.width, r.height);
  const Vector2 c = wide ? Vector2{r.xMin() + 0.56f * r.height, r.center().y} : r.center();
  const Color ink{1.0f, 1.0f, 1.0f, item.color.a};
  Picture(item, Rect{c.x - side * 0.5f, c.y - side * 0.5f, side, side}, rotationDegrees, *icon, ink);
  return true;
}

void UiBatch::Picture(const UiDrawItem& item, Rect r, float rotationDegrees, const IconAtlas::Icon& icon, Color color) {
  const Rect clip = item.clipped ? item.clip : Rect{-kNoClip, -kNoClip, 2 * kNoClip, 2 * kNoClip};
  const Vector2 centre = r.center();
  const float cs = std::cos(rotationDegrees * Mathf::Deg2Rad), sn = std::sin(rotationDegrees * Mathf::Deg2Rad);
  auto vertex = [&](float lx, float ly, float u, float v) {
    const float dx = lx - r.width * 0.5f, dy = ly - r.height * 0.5f;
    UiVertex vx{};
    vx.x = centre.x + dx * cs - dy * sn;
    vx.y = centre.y + dx * sn + dy * cs;
    vx.u = u, vx.v = v;
    vx.r = color.r, vx.g = color.g, vx.b = color.b, vx.a = color.a;
    vx.clipX0 = clip.xMin(), vx.clipY0 = clip.yMin(), vx.clipX1 = clip.xMax(), vx.clipY1 = clip.yMax();
    vx.kind = 2.0f;
    vx.fill = 1.0f;
    vx.fillMode = -1.0f;
    vx.width = r.width, vx.height = r.height;
    vertices_.push_back(vx);
  };
  // The atlas's rows run top to bottom, the screen's y bottom to top.
  vertex(0, 0, icon.u0, icon.v1), vertex(r.width, 0, icon.u1, icon.v1), vertex(r.width, r.height, icon.u1, icon.v0);
  vertex(0, 0, icon.u0, icon.v1), vertex(r.width, r.height, icon.u1, icon.v0), vertex(0, r.height, icon.u0, icon.v0);
}

// Breaks text greedily into lines of byte offsets with their widths. With advances of 10 and a
// maximum of 40, "ab cd" overflows at d and becomes "ab" and "cd", each 20 wide. A word with no
// space before it on its line is not split and runs over. At least one line always comes out, even
// for empty text, and AddCaret depends on that.
void UiBatch::LayoutLines(std::string_view text, int pixels, float maxWidth, std::vector<Line>& out) {
  out.clear();
  Line line;
  float width = 0.0f;
  std::size_t lastSpace = std::string_view::npos;
  float widthAtSpace = 0.0f;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    const char32_t cp = GlyphAtlas::NextCodepoint(text, i);
    if (cp == U'\n') {
      line.end = at;
      line.width = width;
      out.push_back(line);
      // i is already past the newline, so the newline belongs to neither line.
      line = Line{i, i, 0};
      width = 0.0f;
      lastSpace = std::string_view::npos;
      continue;
    }
    const float advance = atlas_.Get(cp, pixels).advance;
    // A space never causes a wrap itself; it only marks where one may happen.
    if (cp == U' ') {
      lastSpace = at;
      widthAtSpace = width;
    } else if (width + advance > maxWidth && lastSpace != std::string_view::npos && lastSpace > line.begin) {
      // Wrap at the last space; the space itself is dropped.
      line.end = lastSpace;
      line.width = widthAtSpace;
      out.push_back(line);
      const std::size_t next = lastSpace + 1;
      line = Line{next, next, 0};
      width = 0.0f;
      // Measures again what has moved to the new line, up to but not including the current
      // character, whose advance is added below.
      for (std::size_t k = next; k < at;) width += atlas_.Get(GlyphAtlas::NextCodepoint(text, k), pixels).advance;
      lastSpace = std::string_view::npos;
    }
    width += advance;
  }
  line.end = text.size();
  line.width = width;
  out.push_back(line);
}

void UiBatch::Text(const UiDrawItem& item) {
  if (item.text.empty() || !atlas_.ready()) return;
  const int pixels = GlyphAtlas::PixelSize(item.fontSize);
  const GlyphAtlas::Metrics m = atlas_.MetricsFor(pixels);
  LayoutLines(item.text, pixels, std::max(item.rect.width, 1.0f), lines_);

  const int a = static_cast<int>(item.alignment);
  // Relies on the alignment values running row by row, three columns each.
  const int row = a / 3;  // 0 upper, 1 middle, 2 lower
  const float block = m.lineHeight * static_cast<float>(lines_.size());
  const float gap = m.lineHeight - (m.ascender - m.descender);  // line spacing beyond the glyphs
  float top = item.rect.yMax();
  // y grows upward, so three lines of 24 centred on the rectangle start 36 above its middle.
  if (row == 1) top = item.rect.center().y + block * 0.5f;
  if (row == 2) top = item.rect.yMin() + block;
  // Half the gap goes above the glyphs. A line height of 24, ascender 18 and descender -4 leave a
  // gap of 2, putting the baseline 19 below the top.
  const float firstBaseline = top - gap * 0.5f - m.ascender;

  if (item.outlineColor.a > 0.0f) {
    const float o = std::max(1.0f, static_cast<float>(pixels) / 18.0f);
    const Vector2 offsets[8] = {{o, 0}, {-o, 0}, {0, o}, {0, -o}, {o, o}, {-o, o}, {o, -o}, {-o, -o}};
    // The outline is eight shifted copies of the text, added first so that the text itself covers
    // their middle. The shift is 2 pixels at size 36 and never less than 1.
    for (const Vector2& d : offsets) Glyphs(item, item.outlineColor, d, pixels, firstBaseline, m.lineHeight);
  }
  if (item.color.a > 0.0f) Glyphs(item, item.color, {}, pixels, firstBaseline, m.lineHeight);
}

void UiBatch::AddCaret(const UiDrawItem& textItem, Color color) {
  if (!atlas_.ready()) return;
  const int pixels = GlyphAtlas::PixelSize(textItem.fontSize);
  const GlyphAtlas::Metrics m = atlas_.MetricsFor(pixels);
  // Repeats the layout and vertical placement of Text; a change to either there must be made here
  // too, or the caret leaves its line.
  LayoutLines(textItem.text, pixels, std::max(textItem.rect.width, 1.0f), lines_);
  const int a = static_cast<int>(textItem.alignment);
  const int row = a / 3, column = a % 3;
  const float block = m.lineHeight * static_cast<float>(lines_.size());
  float top = textItem.rect.yMax();
  if (row == 1) top = textItem.rect.center().y + block * 0.5f;
  if (row == 2) top = textItem.rect.yMin() + block;
  const Line& last = lines_.back();
  float x = textItem.rect.xMin() + last.width;
  if (column == 1) x = textItem.rect.center().x + last.width * 0.5f;
  // A right-aligned line ends at the rectangle's edge whatever its width.
  if (column == 2) x = textItem.rect.xMax();
  // The caret stands on the last line, so it goes down by every line before it.
  const float lineTop = top - m.lineHeight * static_cast<float>(lines_.size() - 1);
  UiDrawItem caret;
  caret.kind = UiDrawItem::Kind::Image;
  caret.color = color;
  caret.clipped = textItem.clipped;
  caret.clip = textItem.clip;
  const float w = std::max(2.0f, static_cast<float>(pixels) / 12.0f);
  Quad(caret, Rect{std::round(x + 1.0f), lineTop - m.lineHeight, w, m.lineHeight}, 0.0f, 0.0f, Shape::Rect);
}

void UiBatch::Glyphs(const UiDrawItem& item, Color color, Vector2 shift, int pixels, float firstBaseline,
                     float lineHeight) {
  const Rect clip = item.clipped ? item.clip : Rect{-kNoClip, -kNoClip, 2 * kNoClip, 2 * kNoClip};
  const int column = static_cast<int>(item.alignment) % 3;  // 0 left, 1 centre, 2 right
  for (std::size_t li = 0; li < lines_.size(); ++li) {
    const Line& line = lines_[li];
    float x = item.rect.xMin();
    if (column == 1) x = item.rect.center().x - line.width * 0.5f;
    if (column == 2) x = item.rect.xMax() - line.width;
    // Whole pixels keep the glyphs crisp.
    x = std::round(x) + shift.x;
    // The shift is added after rounding, so outline copies keep their exact distance from the text
    // even when it is a fraction of a pixel.
    const float baseline = std::round(firstBaseline - lineHeight * static_cast<float>(li)) + shift.y;
    for (std::size_t i = line.begin; i < line.end;) {
      const GlyphAtlas::Glyph& g = atlas_.Get(GlyphAtlas::NextCodepoint(item.text, i), pixels);
      // Glyphs without a picture, such as a space, add no quad but still move x on.
      if (g.width > 0) {
        const float x0 = x + static_cast<float>(g.bearingX), x1 = x0 + static_cast<float>(g.width);
        // bearingY rises from the baseline to the glyph's top: baseline 100, bearing 12 and height
        // 15 span 97 to 112, so the glyph reaches 3 below the baseline.
        const float y1 = baseline + static_cast<float>(g.bearingY), y0 = y1 - static_cast<float>(g.height);
        auto vertex = [&](float px, float py, float u, float v) {
          UiVertex vx{};
          vx.x = px, vx.y = py, vx.u = u, vx.v = v;
          vx.r = color.r, vx.g = color.g, vx.b = color.b, vx.a = color.a;
          vx.clipX0 = clip.xMin(), vx.clipY0 = clip.yMin(), vx.clipX1 = clip.xMax(), vx.clipY1 = clip.yMax();
          vx.kind = 1.0f;
          vx.fill = 1.0f;
          vx.fillMode = -1.0f;
          vertices_.push_back(vx);
        };
        // v1 goes with the lower edge, since the atlas rows run downward while y runs up.
        vertex(x0, y0, g.u0, g.v1), vertex(x1, y0, g.u1, g.v1), vertex(x1, y1, g.u1, g.v0);
        vertex(x0, y0, g.u0, g.v1), vertex(x1, y1, g.u1, g.v0), vertex(x0, y1, g.u0, g.v0);
      }
      x += g.advance;
    }
  }
}

}  // namespace rb
