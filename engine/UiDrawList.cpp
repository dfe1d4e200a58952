/*
 * Flattens the scene's world markers and canvas graphics into one list of draw items, built afresh
 * on each call. Markers are projected and appended first, then each root canvas is walked and its
 * graphics follow in walk order, so a consumer drawing in list order puts the UI over the markers.
 * Selectable state colours are gathered before the walk, which makes each graphic's tint a single
 * lookup.
 */
#include "engine/UiDrawList.h"

#include <cmath>
#include <unordered_map>

#include "engine/UiWalk.h"
#include "platform/Input.h"

namespace rb {

namespace {

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

void AddMarkers(Scene& scene, const WorldToScreen& project, std::vector<UiDrawItem>& out) {
  if (!project) return;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  const Vector2 centre{w * 0.5f, h * 0.5f};
  for (ScreenMarker* m : scene.FindObjectsOfType<ScreenMarker>()) {
    if (m->gameObject().hidden) continue;
    const Vector3 p = project(m->transform().position() + m->worldOffset);
    Vector2 s{p.x, p.y};
    const bool behind = p.z <= 0.0f;
    // A point behind the camera projects mirrored through the centre of the screen.
    if (behind) s = centre - (s - centre);
    const bool onScreen = !behind && s.x >= 0.0f && s.x < w && s.y >= 0.0f && s.y < h;
    UiDrawItem item;
    if (!onScreen) {
      // From here d is the direction from the centre, and it is scaled until it meets the padded
      // border. On 1280x720 with padding 40 the half extents are 600 and 320; d = (1200, 100)
      // gives tx 0.5 and ty 3.2, so the marker lands at centre + (600, 50). A point behind the
      // camera is pushed out to the border even if its mirrored position falls inside the screen.
      if (!m->clampToScreen) continue;
      Vector2 d = s - centre;
      // A target on the centre has no direction; without this fallback both factors could be
      // infinite and the position NaN.
      if (d.SqrMagnitude() < 1e-6f) d = {0.0f, -1.0f};
      const float halfW = std::max(centre.x - m->edgePadding, 0.0f), halfH = std::max(centre.y - m->edgePadding, 0.0f);
      const float tx = std::fabs(d.x) > 1e-6f ? halfW / std::fabs(d.x) : INFINITY;
      const float ty = std::fabs(d.y) > 1e-6f ? halfH / std::fabs(d.y) : INFINITY;
      s = centre + d * std::min(tx, ty);
      item.offscreen = true;
      item.rotation = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
    }
    item.kind = UiDrawItem::Kind::Marker;
    item.objectId = m->gameObject().instanceId();
    item.objectName = m->gameObject().name;
    item.rect = {s.x - m->size.x * 0.5f, s.y - m->size.y * 0.5f, m->size.x, m->size.y};
    item.color = m->color;
    item.sprite = m->sprite;
    out.push_back(std::move(item));
  }
}

}  // namespace

std::vector<UiDrawItem> BuildUiDrawList(Scene& scene, const WorldToScreen& worldToScreen) {
  std::vector<UiDrawItem> out;
  AddMarkers(scene, worldToScreen, out);

  std::unordered_map<const Graphic*, Color> tints;
  for (Selectable* s : scene.FindObjectsOfType<Selectable>())
    if (Graphic* g = s->graphic()) tints[g] = s->stateColor();

  for (Canvas* canvas : UiRootCanvases(scene)) {
    UiWalkCanvas(*canvas, [&](GameObject& g, const Rect& r, const UiClip& clip) {
      const Mask* mask = g.GetComponent<Mask>();
      const bool maskHidesGraphic = mask && mask->enabled() && !mask->showMaskGraphic;
      for (Graphic* graphic : g.GetComponents<Graphic>()) {
        if (!graphic->enabled() || maskHidesGraphic) continue;
        UiDrawItem item;
        item.objectId = g.instanceId();
        item.objectName = g.name;
        item.rect = r;
        if (clip.active) {
          // Only graphics wholly outside the clip are dropped; the others keep their full rect and
          // carry the clip along.
          if (Rect::Intersect(r, clip.rect).empty()) continue;
          item.clipped = true;
          item.clip = clip.rect;
        }
        auto tint = tints.find(graphic);
        item.color = tint == tints.end() ? graphic->color : Multiply(graphic->color, tint->second);
        if (auto* image = dynamic_cast<Image*>(graphic)) {
          item.kind = UiDrawItem::Kind::Image;
          item.sprite = image->sprite;
          item.imageType = image->type;
          item.fillMethod = image->fillMethod;
          item.fillOrigin = image->fillOrigin;
          item.fillAmount = image->type == Image::Type::Filled ? image->fillAmount() : 1.0f;
        } else if (auto* text = dynamic_cast<Text*>(graphic)) {
          item.kind = UiDrawItem::Kind::Text;
          item.text = text->text;
          // The font size is scaled by hand, with the sign removed so that a mirrored parent
          // cannot make it negative.
          item.fontSize = text->fontSize * std::fabs(g.transform().lossyScale().y);
          item.alignment = text->alignment;
          item.outlineColor = text->outlineColor;
        } else {
          continue;  // a graphic kind the draw list does not know
        }
        out.push_back(std::move(item));
      }
    });
  }
  return out;
}

}  // namespace rb
