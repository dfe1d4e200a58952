// The shop's preview stand: the camera of the fighter preview (characterSelectionCam) circles
// the stand of the fighter in use, so the player sees the whole fighter they picked turn on its
// plinth while the shop is open. The fighter in use is read from the store every frame, so a
// purchase or a new choice moves the camera at once.
//
// Ownership: on the preview camera's object; the stands are scene objects it reaches by Ref.
#pragma once

#include <vector>

#include "platform/Engine.h"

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

  void OnEnable() override {
    Show(portraitCameras, true);
    Place();
  }
  void OnDisable() override { Show(portraitCameras, false); }
  void LateUpdate() override { Place(); }

  // The stand the camera shows: the fighter in use, or none when no stand has its index.
  Transform* shown() const;

 private:
  void Place();
};

}  // namespace rb
