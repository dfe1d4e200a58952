#include "content/FighterParts.h"

#include "game/ragdoll/HealthBarView.h"

namespace rb::fighterparts {

MeshRenderer* AddMesh(GameObject& g, MeshShape shape, Vector3 size, Vector3 offset, std::shared_ptr<const Material> m) {
  auto* r = g.AddComponent<MeshRenderer>();
  r->shape = shape;
  r->size = size;
  r->offset = offset;
  r->material = std::move(m);
  return r;
}

Image* BuildHealthBar(Transform& overhead, float height, bool player, const MaterialMaker& paint) {
  Scene& scene = overhead.gameObject().scene();
  GameObject* bar = scene.CreateObject("HealthBar", &overhead);
  bar->transform().SetLocalPosition({0, height, 0});
  auto* image = bar->AddComponent<Image>();
  image->type = Image::Type::Filled;
  image->fillMethod = Image::FillMethod::Horizontal;
  image->color = player ? Color{0.2f, 0.85f, 0.3f, 1.0f} : Color{0.9f, 0.25f, 0.2f, 1.0f};
  image->raycastTarget = false;
  constexpr float kWidth = 0.6f;
  AddMesh(*bar, MeshShape::Box, {kWidth + 0.04f, 0.09f, 0.02f}, {},
          paint("HealthBarBack", {0.08f, 0.08f, 0.1f, 1.0f}, 0.35f, Color::Clear()));
  GameObject* fill = scene.CreateObject("Fill", &bar->transform());
  MeshRenderer* fillMesh = AddMesh(*fill, MeshShape::Box, {kWidth, 0.06f, 0.03f}, {},
                                   paint("HealthBarFill", image->color, 0.2f, image->color));
  fillMesh->castShadows = false;
  auto* view = bar->AddComponent<HealthBarView>();
  view->image = image;
  view->fill = &fill->transform();
  view->width = kWidth;
  return image;
}

}  // namespace rb::fighterparts
