/*
 * Sets up a row of fighter figures with a camera for each, then connects those cameras to the
 * shop's user interface. The position in the roster ties it all together: it sets a figure's place
 * in the row, its camera's slot in the list and the itemConfig.index by which a shop entry finds
 * its portrait. The figures and portrait cameras come first, because the entries and the
 * CharacterPreview are then given references to them.
 */
#include "content/ShopStand.h"

#include <string>

#include "game/shop/CharacterBuyConfig.h"
#include "game/shop/CharacterPreview.h"
#include "game/ui/UiHandler.h"
#include "platform/Camera.h"
#include "platform/Render.h"

namespace rb {
namespace {

// Does nothing for a null element, so callers can pass the result of a Find directly; an element
// without a CameraView is left as it is.
void PointView(Transform* element, Camera* camera) {
  if (!element) return;
  if (auto* view = element->gameObject().GetComponent<CameraView>()) view->source = camera;
}

}  // namespace

void ShopStand::Build(Scene& scene, const FighterRoster& roster, UiHandler& ui) {
  GameObject* root = scene.CreateObject("ShopStands");
  // The portrait cameras; the preview switches them with itself.
  GameObject* portraits = scene.CreateObject("PortraitCameras", &root->transform());
  auto plinth = std::make_shared<Material>();
  plinth->name = "Plinth";
  plinth->color = Color{0.85f, 0.7f, 0.25f, 1.0f};
  plinth->smoothness = 0.6f;

  std::vector<Ref<Transform>> stands;
  std::vector<Camera*> cameras;
  for (std::size_t i = 0; i < roster.fighters.size(); ++i) {
    const FighterDesign& design = roster.fighters[i];
    GameObject* stand = scene.CreateObject("Stand" + std::to_string(i), &root->transform());
    // With a spacing of 20, fighter 2 stands at x = 1040.
    stand->transform().SetPosition(kOrigin + Vector3{kSpacing * static_cast<float>(i), 0, 0});
    GameObject* base = scene.CreateObject("Plinth", &stand->transform());
    // Half the plinth's 0.12 height, which puts its top level with the stand's origin, where the
    // look is placed.
    base->transform().SetLocalPosition({0, -0.06f, 0});
    auto* mesh = base->AddComponent<MeshRenderer>();
    mesh->shape = MeshShape::Cylinder;
    mesh->size = {1.1f, 0.12f, 1.1f};
    mesh->material = plinth;
    GameObject* look = scene.CreateObject("Look", &stand->transform());
    RagdollFighter::BuildLook(*look, design);
    stands.emplace_back(&stand->transform());

    // Head and chest, a little from the side so the face reads as a face.
    const float top = 1.75f * design.height;
    GameObject* eye = scene.CreateObject("Portrait" + std::to_string(i), &portraits->transform());
    // Scales with the design: at height 1 the camera aims 1.4 above the stand's origin and sits at
    // 1.5, while a taller fighter raises both. The camera's distance stays the same.
    const Vector3 at = stand->transform().position() + Vector3{0, top * 0.8f, 0};
    eye->transform().SetPosition(at + Vector3{0.45f, 0.1f, 1.6f});
    eye->transform().LookAt(at);
    auto* camera = eye->AddComponent<Camera>();
    camera->fieldOfView = 34.0f;
    // Half the step between stands, so the neighbouring fighter, 20 units away, stays out of the
    // picture.
    camera->farClipPlane = kSpacing * 0.5f;
    cameras.push_back(camera);
  }
  portraits->SetActive(false);

  for (const Ref<CharacterBuyConfig>& entry : ui.characterBuyConfigs) {
    const CharacterBuyConfig* c = entry.get();
    // Entries that are gone, or whose index has no fighter in the roster, are skipped before the
    // index is used on the camera list.
    if (!c || c->itemConfig.index < 0 || static_cast<std::size_t>(c->itemConfig.index) >= cameras.size()) continue;
    PointView(c->transform().Find("Portrait"), cameras[static_cast<std::size_t>(c->itemConfig.index)]);
  }

  // Without a preview object no CharacterPreview is made, and the portrait cameras stay switched
  // off as left above.
  if (GameObject* previewObject = ui.general.characterSelectionCam.get()) {
    auto* camera = previewObject->AddComponent<Camera>();
    camera->fieldOfView = 40.0f;
    camera->farClipPlane = kSpacing * 0.5f;
    auto* preview = previewObject->AddComponent<CharacterPreview>();
    // The list is moved out, so stands must not be used after this line.
    preview->stands = std::move(stands);
    preview->portraitCameras = portraits;
    // Here the entries without a roster fighter get the preview too, unlike in the portrait loop
    // above.
    for (const Ref<CharacterBuyConfig>& entry : ui.characterBuyConfigs)
      if (CharacterBuyConfig* c = entry.get()) c->preview = preview;
    if (GameObject* popup = ui.skinAndStore.targetPopup.get())
      if (Transform* view = popup->transform().FindDeep("Preview")) {
        PointView(view, camera);
        if (Transform* caption = view->Find("Caption")) preview->caption = caption->gameObject().GetComponent<Text>();
      }
  }
}

}  // namespace rb
