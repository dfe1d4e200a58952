// The fighter shop's pictures, made from the fighters themselves: far from every arena, each
// fighter of the roster stands on a plinth (its look only: meshes in the rest pose, no bodies);
// one camera per fighter frames its head and chest for the shop tile's portrait, and the
// preview camera (characterSelectionCam) circles the plinth of the fighter in use. Portrait
// cameras are on only while the preview camera is (the shop's skin tab is open).
//
// Ownership: every object it makes belongs to the scene; the shop entries' portraits and the
// popup's preview reach the cameras through CameraView Refs.
#pragma once

#include "content/RagdollFighter.h"
#include "platform/Engine.h"

namespace rb {

class UiHandler;

class ShopStand {
 public:
  // Where the first plinth stands and the step to the next: beyond the arena cameras' reach.
  static constexpr Vector3 kOrigin{1000.0f, 0.0f, 0.0f};
  static constexpr float kSpacing = 20.0f;

  // Builds the plinths and their cameras and points the shop's CameraViews at them: entry i's
  // portrait ("Portrait" under the entry) shows fighter i, the popup's "Preview" the preview
  // camera. An entry without a roster fighter keeps an empty portrait.
  static void Build(Scene& scene, const FighterRoster& roster, UiHandler& ui);
};

}  // namespace rb
