// Rect transforms and canvases: anchors and pivots turned into Transform positions and rects.
#include <cmath>
#include <utility>

#include "engine/ui/UiWalk.h"
#include "platform/Input.h"
#include "platform/Ui.h"

namespace rb {

namespace {

Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }

// The local rect of whatever lays out `t`'s children.
Rect LocalRectOf(Transform* t) {
  if (!t) return {};
  GameObject& g = t->gameObject();
  if (!t->parent())
    if (Canvas* c = g.GetComponent<Canvas>()) return c->Refresh();
  if (RectTransform* rt = g.GetComponent<RectTransform>()) return rt->rect();
  return {};
}

}  // namespace

Rect UiScreenRect(const Transform& t, const Rect& local) {
  const Vector3 corners[4] = {{local.xMin(), local.yMin(), 0},
                              {local.xMax(), local.yMin(), 0},
                              {local.xMin(), local.yMax(), 0},
                              {local.xMax(), local.yMax(), 0}};
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const Vector3& c : corners) {
    Vector3 w = t.TransformPoint(c);
    x0 = std::min(x0, w.x);
    y0 = std::min(y0, w.y);
    x1 = std::max(x1, w.x);
    y1 = std::max(y1, w.y);
  }
  return Rect::MinMax(x0, y0, x1, y1);
}

// ---------------------------------------------------------------------------------------------
// RectTransform

Rect RectTransform::LayoutIn(const Rect& parentRect) {
  const Vector2 aMin = parentRect.min() + Mul(parentRect.size(), anchorMin);
  const Vector2 aMax = parentRect.min() + Mul(parentRect.size(), anchorMax);
  const Vector2 size = (aMax - aMin) + sizeDelta;
  reference_ = aMin + Mul(aMax - aMin, pivot);

  Transform& t = transform();
  const Vector3 local = t.localPosition();
  // Code moved the element through its Transform since the last layout (or placed it before
  // the first one): the anchored position follows the Transform, not the other way round.
  const bool movedByTransform =
      laidOut_ ? (local.x != written_.x || local.y != written_.y) : (local.x != 0.0f || local.y != 0.0f);
  if (movedByTransform) anchoredPosition_ = Vector2{local.x, local.y} - reference_;
  written_ = reference_ + anchoredPosition_;
  if (written_.x != local.x || written_.y != local.y) t.SetLocalPosition({written_.x, written_.y, local.z});
  laidOut_ = true;
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Rect RectTransform::ParentRect() { return LocalRectOf(transform().parent()); }

Rect RectTransform::rect() {
  if (!transform().parent())
    if (Canvas* c = GetComponent<Canvas>()) return c->Refresh();
  return LayoutIn(ParentRect());
}

Rect RectTransform::screenRect() { return UiScreenRect(transform(), rect()); }

Vector2 RectTransform::anchoredPosition() {
  rect();
  return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
  rect();  // takes in any move made through the Transform first, so it is not taken later
  anchoredPosition_ = position;
  written_ = reference_ + position;
  Transform& t = transform();
  t.SetLocalPosition({written_.x, written_.y, t.localPosition().z});
}

void RectTransform::Place(Vector2 anchorAndPivot, Vector2 size, Vector2 offset) {
  anchorMin = anchorMax = pivot = anchorAndPivot;
  sizeDelta = size;
  SetAnchoredPosition(offset);
}

void RectTransform::Stretch(float inset) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  sizeDelta = {-2.0f * inset, -2.0f * inset};
  SetAnchoredPosition({});
}

// ---------------------------------------------------------------------------------------------
// Canvas

float Canvas::scale() const {
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  if (scaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
  if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
  const float logW = std::log2(w / referenceResolution.x), logH = std::log2(h / referenceResolution.y);
  return std::exp2(Mathf::LerpUnclamped(logW, logH, Mathf::Clamp01(matchWidthOrHeight)));
}

Vector2 Canvas::size() const {
  const float s = scale();
  return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

Rect Canvas::Refresh() {
  const float s = scale();
  const Vector2 sz = size();
  Transform& t = transform();
  if (!t.parent()) {
    t.SetLocalPosition({static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.5f, 0});
    t.SetLocalScale({s, s, 1});
    t.SetLocalRotation(Quaternion::Identity());
    if (RectTransform* rt = GetComponent<RectTransform>()) {
      rt->anchorMin = rt->anchorMax = {0, 0};
      rt->pivot = {0.5f, 0.5f};
      rt->sizeDelta = sz;
    }
  }
  return {-sz.x * 0.5f, -sz.y * 0.5f, sz.x, sz.y};
}

// ---------------------------------------------------------------------------------------------
// The walk shared by the raycast and the draw list

std::vector<Canvas*> UiRootCanvases(Scene& scene) {
  std::vector<Canvas*> out;
  UiRootCanvases(scene, out);
  return out;
}

void UiRootCanvases(Scene& scene, std::vector<Canvas*>& out) {
  out.clear();
  for (GameObject* root : scene.rootObjects()) {
    if (!root->activeInHierarchy() || root->hidden) continue;
    Canvas* c = root->GetComponent<Canvas>();
    if (c && c->enabled()) out.push_back(c);
  }
  // An insertion sort: stable, and unlike std::stable_sort it needs no buffer.
  for (std::size_t i = 1; i < out.size(); ++i)
    for (std::size_t k = i; k > 0 && out[k]->sortingOrder < out[k - 1]->sortingOrder; --k)
      std::swap(out[k], out[k - 1]);
}

namespace {

void Visit(GameObject& g, const Rect& parentRect, const UiClip& clip, const UiVisitor& fn) {
  if (!g.activeInHierarchy() || g.hidden || !g.alive()) return;
  Rect local;
  if (!g.transform().parent()) {
    if (Canvas* c = g.GetComponent<Canvas>()) local = c->Refresh();
  } else if (RectTransform* rt = g.GetComponent<RectTransform>()) {
    local = rt->LayoutIn(parentRect);
  }
  const Rect screen = UiScreenRect(g.transform(), local);
  fn(g, screen, clip);
  UiClip inner = clip;
  if (Mask* m = g.GetComponent<Mask>(); m && m->enabled())
    inner = UiClip{true, clip.active ? Rect::Intersect(clip.rect, screen) : screen};
  // A visitor may not change the hierarchy; reading the list afresh at every step keeps a stray
  // change from breaking the walk without copying the list at every node.
  const std::vector<Transform*>& kids = g.transform().children();
  for (std::size_t i = 0; i < kids.size(); ++i) Visit(kids[i]->gameObject(), local, inner, fn);
}

}  // namespace

void UiWalkCanvas(Canvas& canvas, const UiVisitor& fn) { Visit(canvas.gameObject(), {}, UiClip{}, fn); }

}  // namespace rb
