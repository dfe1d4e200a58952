// Turns the UI draw list into one vertex stream for a single draw call: images as shaped,
// possibly filled quads, texts as glyph quads laid out with wrapping and alignment, markers as
// turned quads. Clip rects travel with the vertices, so masks never split the batch.
//
// How a picture looks is decided here from its sprite name, since every picture is drawn by
// our own code: a name the icon atlas knows is its picture (a button face: a rounded panel with
// the picture on it; or the bare picture), see IconAtlas. Otherwise no sprite is a plain
// rectangle, as is "Backdrop"; a name holding "ring" or "JoystickBase" is a ring over a faint
// disc; "circle", "dot", "knob", "handle", "coin" or "disc" a disc; any other name (and every
// sliced image) a rounded panel. Names are matched without regard to case.
//
// Ownership: the batch reads the atlas it is given (which must outlive it) and owns its
// buffers, which keep their capacity from frame to frame.
#pragma once

#include <string_view>
#include <vector>

#include "engine/ui/UiDrawList.h"
#include "engine/desktop/GlyphAtlas.h"
#include "engine/desktop/IconAtlas.h"

namespace rb {

struct UiVertex {
  float x, y;  // screen pixels
  float u, v;  // glyphs: atlas coordinates; shapes: pixels inside the quad
  float r, g, b, a;
  float clipX0, clipY0, clipX1, clipY1;
  float kind;      // 0 shape, 1 glyph, 2 picture from the icon atlas
  float shape;     // UiBatch::Shape
  float fill;      // fill amount
  float fillMode;  // -1 none, else 2 * FillMethod + fillOrigin
  float width, height;
};

class UiBatch {
 public:
  enum class Shape { Rect = 0, Rounded = 1, Disc = 2, Ring = 3 };
  struct Line {
    std::size_t begin = 0, end = 0;  // byte range of the text
    float width = 0;                 // pixels
  };

  explicit UiBatch(GlyphAtlas& atlas) : atlas_(atlas) {}

  void Begin();
  void Add(const UiDrawItem& item);
  // A text caret after the last character of a text item (the focused input field's text).
  void AddCaret(const UiDrawItem& textItem, Color color);
  const std::vector<UiVertex>& vertices() const { return vertices_; }

  static Shape ShapeOf(std::string_view sprite, Image::Type type);
  // Breaks text into lines no wider than maxWidth (at spaces; a longer word stands alone),
  // and at every '\n'.
  void LayoutLines(std::string_view text, int pixels, float maxWidth, std::vector<Line>& out);

 private:
  void Quad(const UiDrawItem& item, Rect r, float rotationDegrees, float kind, Shape shape);
  // A picture of the icon atlas over r, in `color`.
  void Picture(const UiDrawItem& item, Rect r, float rotationDegrees, const IconAtlas::Icon& icon, Color color);
  // An image or marker whose sprite names a picture; false when it names none.
  bool AddIcon(const UiDrawItem& item, float rotationDegrees);
  void Text(const UiDrawItem& item);
  void Glyphs(const UiDrawItem& item, Color color, Vector2 shift, int pixels, float firstBaseline, float lineHeight);

  GlyphAtlas& atlas_;
  std::vector<UiVertex> vertices_;
  std::vector<Line> lines_;
};

}  // namespace rb
