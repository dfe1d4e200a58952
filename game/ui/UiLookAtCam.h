// Keeps a world-space label or sign turned toward the main camera, and can show it for a
// limited time.
#pragma once

#include "platform/Engine.h"

namespace rb {

class UiLookAtCam : public Component {
 public:
  // Face the same way as the camera, so text on the object reads unmirrored.
  bool reverse = false;
  bool updateLookRotaion = true;
  bool DisableAfterTime = false;
  float timeAfterDisable = 4.0f;

  void OnEnable() override;
  void Update() override;
  // Shows the object 1 s from now; with DisableAfterTime it hides `timeTillDisplay` s after that.
  void ShowForShortTime(float timeTillDisplay);

 private:
  void LookAtCam();
};

}  // namespace rb
