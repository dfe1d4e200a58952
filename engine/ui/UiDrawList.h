// The UI laid out as a flat list of what to draw, in draw order (first drawn first): screen
// markers, then the world's labels (texts on objects outside any canvas, such as a fighter's
// name over its head: placed on screen where their object stands, sized by its distance, far
// ones first, always facing the viewer), then every root canvas by sortingOrder, each in
// hierarchy order, then the keyboard focus's ring. A renderer draws the list as it stands; tests read layouts from it.
//
// Colours already carry the tint of a button's state. Items wholly outside their masks are
// left out; the rest carry the clip rect to scissor with.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Ui.h"

namespace rb {

struct UiDrawItem {
  enum class Kind { Image, Text, Marker };
  Kind kind = Kind::Image;
  std::uint64_t objectId = 0;
  std::string objectName;
  Rect rect;  // screen pixels
  bool clipped = false;
  Rect clip;  // screen pixels, while clipped
  Color color;

  // Images and markers
  std::string sprite;
  Image::Type imageType = Image::Type::Simple;
  Image::FillMethod fillMethod = Image::FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1.0f;

  // Texts
  std::string text;
  float fontSize = 0.0f;  // pixels
  TextAnchor alignment = TextAnchor::MiddleCenter;
  Color outlineColor = Color::Clear();

  // Markers held at the screen's edge point toward their object: degrees counter-clockwise
  // from the screen's right.
  bool offscreen = false;
  float rotation = 0.0f;
};

// A world point to screen pixels, z being the depth in front of the camera (0 or less: behind).
using WorldToScreen = std::function<Vector3(Vector3 worldPoint)>;

// Markers and world labels are left out when no projection is given.
std::vector<UiDrawItem> BuildUiDrawList(Scene& scene, const WorldToScreen& worldToScreen = {});
// The same into a list the caller keeps from frame to frame: its items are reused in place, so
// once the list and its texts have grown a frame allocates nothing.
void BuildUiDrawList(Scene& scene, const WorldToScreen& worldToScreen, std::vector<UiDrawItem>& out);

// Pixel size limits of a world label's text, so a far name stays legible and a near one modest.
inline constexpr float kWorldLabelMinPixels = 13.0f;
inline constexpr float kWorldLabelMaxPixels = 40.0f;

// The focus ring's four bars are drawn last, named so, in a warm yellow.
inline constexpr const char* kFocusRingName = "FocusRing";
inline constexpr Color kFocusRingColor{1.0f, 0.84f, 0.1f, 1.0f};
inline constexpr const char* kFocusRingEdgeName = "FocusRingEdge";  // drawn under the ring, a little wider
inline constexpr Color kFocusRingEdgeColor{0.08f, 0.06f, 0.1f, 0.9f};

}  // namespace rb
