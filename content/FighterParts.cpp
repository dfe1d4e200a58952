/*
 * Builds the display pieces that hang on a fighter: a health bar, a name label and a hit splash.
 * Each builder creates a child object in the scene of the transform it is given, offsets it
 * locally and adds its components. AddMesh supplies the box and sphere renderers, while the
 * caller's paint function supplies their materials. The splash comes back inactive, with its
 * animator already wired to its HitEnabler.
 */
#include "content/FighterParts.h"

#include <array>

#include "game/ragdoll/HealthBarView.h"
#include "game/ragdoll/HitEnabler.h"
#include "platform/Animator.h"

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
  // The back is 0.04 wider and 0.03 taller than the fill, which leaves a dark rim of 0.02 at each
  // end and 0.015 above and below.
  MeshRenderer* backMesh = AddMesh(*bar, MeshShape::Box, {kWidth + 0.04f, 0.09f, 0.02f}, {},
                                   paint("HealthBarBack", {0.08f, 0.08f, 0.1f, 1.0f}, 0.35f, Color::Clear()));
  GameObject* fill = scene.CreateObject("Fill", &bar->transform());
  // Taking the colour from the image keeps the mesh and the Image in step, whichever side the bar
  // belongs to.
  MeshRenderer* fillMesh = AddMesh(*fill, MeshShape::Box, {kWidth, 0.06f, 0.03f}, {},
                                   paint("HealthBarFill", image->color, 0.2f, image->color));
  // The bar is a sign, not a thing in the light: the back box sits inside the fill's depth, and
  // its shadow at a shadow texel's coarseness fell across the fill in steps, which made the two
  // look shifted and skewed against each other.
  for (MeshRenderer* r : {backMesh, fillMesh}) r->castShadows = r->receiveShadows = false;
  auto* view = bar->AddComponent<HealthBarView>();
  view->image = image;
  view->fill = &fill->transform();
  // This must be the width the fill mesh was built with, so both use kWidth.
  view->width = kWidth;
  return image;
}

Text* BuildNameLabel(Transform& overhead, float height) {
  GameObject* label = overhead.gameObject().scene().CreateObject("NameLabel", &overhead);
  label->transform().SetLocalPosition({0, height, 0});
  auto* text = label->AddComponent<Text>();
  text->fontSize = 0.12f;
  text->color = Color::White();
  text->outlineColor = Color::Black();
  text->raycastTarget = false;
  return text;
}

GameObject* BuildHitSplash(Transform& chest, float height, const MaterialMaker& paint) {
  Scene& scene = chest.gameObject().scene();
  GameObject* splash = scene.CreateObject("HitSplash", &chest);
  splash->transform().SetLocalPosition({0, height, 0.16f});
  const std::array<Color, 3> colours = {Color{1.0f, 0.9f, 0.3f, 1.0f}, Color{1.0f, 0.45f, 0.1f, 1.0f},
                                        Color{1.0f, 1.0f, 1.0f, 1.0f}};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    GameObject* variant = scene.CreateObject("Variant", &splash->transform());
    // Sizes grow with the index: 0.16, 0.21 and 0.26, the middle one being the box.
    MeshRenderer* r = AddMesh(*variant, i == 1 ? MeshShape::Box : MeshShape::Sphere,
                              Vector3::One() * (0.16f + 0.05f * static_cast<float>(i)), {},
                              paint("HitSplash", colours[i], 0.0f, colours[i]));
    r->castShadows = false;
    variant->SetActive(false);
  }
  auto* enabler = splash->AddComponent<HitEnabler>();

  // Built on the first call and shared by every later splash, so nothing in it may refer to one
  // particular splash; the listener below is added per animator instead.
  static const std::shared_ptr<const AnimatorController> controller = [] {
    auto clip = std::make_shared<AnimationClip>("Pop", 0.3f, false);
    clip->AddLocalScale("",
                        {{0.0f, Vector3::One() * 0.3f}, {0.12f, Vector3::One() * 1.3f}, {0.3f, Vector3::One() * 0.8f}});
    AnimationEvent done;
    // Fires at the clip's full length, once the scale has gone from 0.3 up to 1.3 and back to 0.8.
    done.time = 0.3f;
    done.functionName = "DisableMe";
    clip->AddEvent(done);
    auto c = std::make_shared<AnimatorController>();
    c->name = "HitSplash";
    c->AddState("Pop", clip);
    return std::shared_ptr<const AnimatorController>(c);
  }();
  auto* anim = splash->AddComponent<Animator>();
  anim->SetController(controller);
  // The name must match the clip event's functionName, or the splash would not be told that its
  // pop has ended.
  anim->AddEventListener("DisableMe", *enabler, [enabler](const AnimationEvent&) { enabler->DisableMe(); });
  splash->SetActive(false);
  return splash;
}

}  // namespace rb::fighterparts
