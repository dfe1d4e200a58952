#include "engine/ui/UiDrawList.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/scene/SceneWalk.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiWalk.h"
#include "platform/Input.h"

namespace rb {

namespace {

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Working lists of one build, kept for the next so that a frame's build allocates nothing.
struct Scratch {
  std::vector<Transform*> walk;
  std::vector<std::pair<const Graphic*, Color>> tints;  // sorted by graphic
  std::vector<std::pair<float, Text*>> labels;          // depth, text
  std::vector<Rect> placed;                             // world labels' text boxes so far
  std::vector<Canvas*> canvases;
};
thread_local Scratch scratch;

// Builds into `out`, reusing its items (and their strings' storage) in place.
class Builder {
 public:
  Builder(std::vector<UiDrawItem>& out) : out_(out) {}
  ~Builder() { out_.resize(count_); }

  UiDrawItem& Next(GameObject& g) {
    if (count_ == out_.size()) out_.emplace_back();
    UiDrawItem& item = out_[count_++];
    // Every field back to its default; assign() and clear() keep the strings' storage.
    item.kind = UiDrawItem::Kind::Image;
    item.objectId = g.instanceId();
    item.objectName.assign(g.name);
    item.rect = {};
    item.clipped = false;
    item.clip = {};
    item.color = {};
    item.sprite.clear();
    item.imageType = Image::Type::Simple;
    item.fillMethod = Image::FillMethod::Horizontal;
    item.fillOrigin = 0;
    item.fillAmount = 1.0f;
    item.text.clear();
    item.fontSize = 0.0f;
    item.alignment = TextAnchor::MiddleCenter;
    item.outlineColor = Color::Clear();
    item.offscreen = false;
    item.rotation = 0.0f;
    return item;
  }
  void Drop() { --count_; }

 private:
  std::vector<UiDrawItem>& out_;
  std::size_t count_ = 0;
};

void AddMarker(ScreenMarker& m, const WorldToScreen& project, Builder& out) {
  if (m.gameObject().hidden) return;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  const Vector2 centre{w * 0.5f, h * 0.5f};
  const Vector3 p = project(m.transform().position() + m.worldOffset);
  Vector2 s{p.x, p.y};
  const bool behind = p.z <= 0.0f;
  // A point behind the camera projects mirrored through the centre of the screen.
  if (behind) s = centre - (s - centre);
  const bool onScreen = !behind && s.x >= 0.0f && s.x < w && s.y >= 0.0f && s.y < h;
  bool offscreen = false;
  float rotation = 0.0f;
  if (onScreen && !m.showOnScreen) return;
  if (!onScreen) {
    if (!m.clampToScreen) return;
    Vector2 d = s - centre;
    if (d.SqrMagnitude() < 1e-6f) d = {0.0f, -1.0f};
    const float halfW = std::max(centre.x - m.edgePadding, 0.0f), halfH = std::max(centre.y - m.edgePadding, 0.0f);
    const float tx = std::fabs(d.x) > 1e-6f ? halfW / std::fabs(d.x) : INFINITY;
    const float ty = std::fabs(d.y) > 1e-6f ? halfH / std::fabs(d.y) : INFINITY;
    s = centre + d * std::min(tx, ty);
    offscreen = true;
    rotation = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
  }
  UiDrawItem& item = out.Next(m.gameObject());
  item.kind = UiDrawItem::Kind::Marker;
  item.rect = {s.x - m.size.x * 0.5f, s.y - m.size.y * 0.5f, m.size.x, m.size.y};
  item.color = m.color;
  item.sprite.assign(m.sprite);
  item.offscreen = offscreen;
  item.rotation = rotation;
}

// A text outside every canvas, drawn upright on screen where its object stands. Two fighters
// close together would print their names over each other: a label that would cover one placed
// before it (a farther one) moves up above it.
void AddWorldLabel(Text& t, const WorldToScreen& project, Builder& out, std::vector<Rect>& placed) {
  const Vector3 at = t.transform().position();
  const Vector3 p = project(at);
  // The text's height in world units, measured on screen at the label's distance.
  const Vector3 top = project(at + Vector3::Up() * std::fabs(t.fontSize * t.transform().lossyScale().y));
  if (p.z <= 0.0f || top.z <= 0.0f) return;
  const float pixels = Mathf::Clamp(std::fabs(top.y - p.y), kWorldLabelMinPixels, kWorldLabelMaxPixels);
  // Wide enough that a name never wraps; the text is centred in it.
  const float width = pixels * (0.75f * static_cast<float>(t.text.size()) + 2.0f);
  // What the letters cover, about: DejaVu's capitals average under 0.7 of the size.
  const float inked = pixels * 0.7f * static_cast<float>(t.text.size());
  Rect box{p.x - inked * 0.5f, p.y - pixels * 0.6f, inked, pixels * 1.2f};
  for (std::size_t pass = 0; pass < placed.size(); ++pass) {
    bool moved = false;
    for (const Rect& other : placed)
      if (!Rect::Intersect(box, other).empty()) {
        box.y = other.yMax() + pixels * 0.1f;
        moved = true;
      }
    if (!moved) break;
  }
  placed.push_back(box);
  const float centreY = box.center().y;
  UiDrawItem& item = out.Next(t.gameObject());
  item.kind = UiDrawItem::Kind::Text;
  item.rect = {p.x - width * 0.5f, centreY - pixels * 0.75f, width, pixels * 1.5f};
  item.color = t.color;
  item.text.assign(t.text);
  item.fontSize = pixels;
  item.alignment = TextAnchor::MiddleCenter;
  item.outlineColor = t.outlineColor;
}

}  // namespace

std::vector<UiDrawItem> BuildUiDrawList(Scene& scene, const WorldToScreen& worldToScreen) {
  std::vector<UiDrawItem> out;
  BuildUiDrawList(scene, worldToScreen, out);
  return out;
}

void BuildUiDrawList(Scene& scene, const WorldToScreen& worldToScreen, std::vector<UiDrawItem>& list) {
  Scratch& s = scratch;
  Builder out(list);

  // One walk over the scene: markers at once, the buttons' state tints for the canvases below.
  s.tints.clear();
  WalkActiveObjects(scene, s.walk, [&](GameObject& g) {
    for (const auto& owned : g.components()) {
      Component* c = owned.get();
      if (!c->enabled()) continue;
      if (auto* sel = dynamic_cast<Selectable*>(c)) {
        if (const Graphic* graphic = sel->graphic()) s.tints.emplace_back(graphic, sel->stateColor());
      } else if (auto* m = dynamic_cast<ScreenMarker*>(c); m && worldToScreen) {
        AddMarker(*m, worldToScreen, out);
      }
    }
  });
  std::sort(s.tints.begin(), s.tints.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  if (worldToScreen) {
    s.labels.clear();
    WalkActiveObjects(
        scene, s.walk,
        [&](GameObject& g) {
          for (const auto& owned : g.components())
            if (auto* t = dynamic_cast<Text*>(owned.get()); t && t->enabled() && !t->text.empty() && t->color.a > 0.0f)
              s.labels.emplace_back(worldToScreen(t->transform().position()).z, t);
        },
        [](GameObject& g) { return g.hidden || (!g.transform().parent() && g.GetComponent<Canvas>()); });
    std::sort(s.labels.begin(), s.labels.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    s.placed.clear();
    for (auto& [depth, text] : s.labels) AddWorldLabel(*text, worldToScreen, out, s.placed);
  }

  struct Visit {
    Scratch& s;
    Builder& out;
  } ctx{s, out};
  UiRootCanvases(scene, s.canvases);
  for (Canvas* canvas : s.canvases) {
    // The visitor captures one pointer, so it fits the function wrapper without a heap block.
    UiWalkCanvas(*canvas, [c = &ctx](GameObject& g, const Rect& r, const UiClip& clip) {
      const Mask* mask = g.GetComponent<Mask>();
      const bool maskHidesGraphic = mask && mask->enabled() && !mask->showMaskGraphic;
      if (maskHidesGraphic) return;
      for (const auto& owned : g.components()) {
        auto* graphic = dynamic_cast<Graphic*>(owned.get());
        if (!graphic || !graphic->enabled()) continue;
        if (clip.active && Rect::Intersect(r, clip.rect).empty()) continue;
        auto* image = dynamic_cast<Image*>(graphic);
        auto* text = image ? nullptr : dynamic_cast<Text*>(graphic);
        if (!image && !text) continue;  // a graphic kind the draw list does not know
        UiDrawItem& item = c->out.Next(g);
        item.rect = r;
        if (clip.active) {
          item.clipped = true;
          item.clip = clip.rect;
        }
        const auto& tints = c->s.tints;
        auto tint = std::lower_bound(tints.begin(), tints.end(), graphic,
                                     [](const auto& entry, const Graphic* key) { return entry.first < key; });
        item.color =
            tint != tints.end() && tint->first == graphic ? Multiply(graphic->color, tint->second) : graphic->color;
        if (image) {
          item.kind = UiDrawItem::Kind::Image;
          item.sprite.assign(image->sprite);
          item.imageType = image->type;
          item.fillMethod = image->fillMethod;
          item.fillOrigin = image->fillOrigin;
          item.fillAmount = image->type == Image::Type::Filled ? image->fillAmount() : 1.0f;
        } else {
          item.kind = UiDrawItem::Kind::Text;
          item.text.assign(text->text);
          item.fontSize = text->fontSize * std::fabs(g.transform().lossyScale().y);
          item.alignment = text->alignment;
          item.outlineColor = text->outlineColor;
        }
      }
    });
  }

  // The keyboard and gamepad focus: a ring of four bars just outside the focused element, over
  // everything, so it reads on any button colour.
  if (UiSystem* ui = UiSystem::Find(scene); ui && ui->focus().ringVisible()) {
    Selectable* focused = ui->focus().focused();
    auto* rt = focused->GetComponent<RectTransform>();
    const Rect r = rt ? rt->screenRect() : Rect{};
    if (!r.empty()) {
      const float w = std::max(3.0f, static_cast<float>(Screen::height()) / 180.0f), gap = w;
      // A dark edge on both sides of the yellow, so the ring reads on a pale sky too.
      const float edge = std::max(2.0f, w * 0.5f);
      auto ring = [&](float margin, float width, const char* name, Color color) {
        const Rect outer = Rect::MinMax(r.xMin() - margin, r.yMin() - margin, r.xMax() + margin, r.yMax() + margin);
        const Rect bars[4] = {{outer.x, outer.y, outer.width, width},
                              {outer.x, outer.yMax() - width, outer.width, width},
                              {outer.x, outer.y + width, width, outer.height - 2 * width},
                              {outer.xMax() - width, outer.y + width, width, outer.height - 2 * width}};
        for (const Rect& bar : bars) {
          UiDrawItem& item = out.Next(focused->gameObject());
          item.objectName.assign(name);
          item.rect = bar;
          item.color = color;
        }
      };
      ring(gap + w + edge, w + 2 * edge, kFocusRingEdgeName, kFocusRingEdgeColor);
      ring(gap + w, w, kFocusRingName, kFocusRingColor);
    }
  }
}

}  // namespace rb
