// The UI's layout walk, shared by the event system's raycast and the draw list: root canvases
// in draw order, and each canvas's active hierarchy laid out top-down in draw order (a parent
// before its children, children by sibling index), with the clip rect of enclosing masks.
// Engine-only.
#pragma once

#include <functional>
#include <vector>

#include "platform/Ui.h"

namespace rb {

struct UiClip {
  bool active = false;
  Rect rect;  // screen pixels; meaningful while active
  bool Contains(Vector2 p) const { return !active || rect.Contains(p); }
};

using UiVisitor = std::function<void(GameObject& object, const Rect& screenRect, const UiClip& clip)>;

// Enabled canvases on active root objects, by sortingOrder, ties in scene order.
std::vector<Canvas*> UiRootCanvases(Scene& scene);
// The same into a list the caller keeps (cleared first), which allocates nothing once grown.
void UiRootCanvases(Scene& scene, std::vector<Canvas*>& out);
void UiWalkCanvas(Canvas& canvas, const UiVisitor& fn);
// The screen-space bounding box of a rect given in `t`'s local space.
Rect UiScreenRect(const Transform& t, const Rect& local);

}  // namespace rb
