// The shop's preview stand: the camera of the fighter preview (characterSelectionCam) circles
// the stand of the fighter last pressed in the shop (locked or not), and of the fighter in use
// until one is pressed, so the player sees the whole fighter turn on its plinth before paying for
// it. The fighter in use is read from the store every frame, so a purchase or a new choice moves
// the camera at once.
//
// Ownership: on the preview camera's object; the stands are scene objects it reaches by Ref.
#pragma once

#include <vector>

#include "platform/Engine.h"
#include "platform/Ui.h"

namespace rb {

class CharacterPreview : public Component {
 public:
  // The plinth of each fighter, by fighter index; the camera looks at the one in use.
  std::vector<Ref<Transform>> stands;
  float distance = 3.2f;    // from the stand's axis
  float height = 1.3f;      // of the eye above the plinth
  float lookHeight = 0.9f;  // of the point looked at (the fighter's middle)
  float degreesPerSecond = 30.0f;
  // The shop tiles' portrait cameras, on only while the preview is.
  Ref<GameObject> portraitCameras;
  // The fighter index last pressed in the shop; -1 shows the one in use. Each opening of the shop
  // starts from the one in use.
  int picked = -1;
  // Over the stand: says whether the fighter seen is the one in use or only a preview.
  Ref<Text> caption;
  static constexpr const char* kInUseCaption = "YOUR FIGHTER";
  static constexpr const char* kPreviewCaption = "PREVIEW";

  void OnEnable() override {
    picked = -1;
    Show(portraitCameras, true);
    Place();
  }
  void OnDisable() override { Show(portraitCameras, false); }
  void LateUpdate() override { Place(); }

  // The stand the camera shows: the one picked, else the fighter in use; none when no stand has
  // that index.
  Transform* shown() const;

 private:
  void Place();
};

}  // namespace rb
