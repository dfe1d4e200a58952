/*
 * Aims the object at the main camera on enabling and, if set, on each update.
 */
#include "game/ui/UiLookAtCam.h"

#include "platform/Camera.h"

namespace rb {

void UiLookAtCam::LookAtCam() {
  const Camera* cam = Camera::main();
  if (!cam) return;
  const Vector3 own = transform().position();
  const Vector3 eye = cam->transform().position();
  // Reversed, it aims at the eye mirrored through itself: own 2, eye 5 gives -1.
  transform().LookAt(reverse ? own * 2.0f - eye : eye);
}

void UiLookAtCam::OnEnable() {
  // Must come before Invoke, or it would cancel the new hide too.
  CancelInvoke();
  LookAtCam();
  if (DisableAfterTime) Invoke("Disable", timeAfterDisable, [this] { gameObject().SetActive(false); });
}

void UiLookAtCam::Update() {
  if (updateLookRotaion) LookAtCam();
}

void UiLookAtCam::ShowForShortTime(float timeTillDisplay) {
  timeAfterDisable = timeTillDisplay;
  Invoke("Show", 1.0f, [this] { gameObject().SetActive(true); });
}

}  // namespace rb
