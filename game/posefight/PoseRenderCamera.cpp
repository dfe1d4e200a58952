/*
 * Points the CameraView on the UI's poseRender object at this object's camera, or does nothing
 * when that object or view is missing.
 */
#include "game/posefight/PoseRenderCamera.h"

#include "game/ui/UiHandler.h"
#include "platform/Camera.h"
#include "platform/Render.h"

namespace rb {

void PoseRenderCamera::OnEnable() {
  GameObject* view = UiHandler::Instance()->general.poseRender.get();
  if (!view) return;
  if (auto* cameraView = view->GetComponent<CameraView>()) cameraView->source = GetComponent<Camera>();
}

}  // namespace rb
