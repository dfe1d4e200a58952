// Shows a fighter's overhead health bar in the world: the fill mesh is scaled to the bar
// image's fill amount and kept flush with the bar's left end. The image holds the value
// (CharacterExtension writes it); this only draws it.
//
// The bar lies in the screen's plane, turned as the camera is, so its edges run along the
// pixel rows. (Turned only toward the camera, a bar away from the picture's centre leans a
// little in perspective; the back box and the narrower fill then step to the next pixel row at
// different places and look shifted against each other.)
#pragma once

#include "platform/Engine.h"
#include "platform/Ui.h"

namespace rb {

class HealthBarView : public Component {
 public:
  Ref<Image> image;
  Ref<Transform> fill;  // the fill mesh's object, a child of the bar
  float width = 0.6f;   // of the full fill, in the bar's units

  void LateUpdate() override;
};

}  // namespace rb
