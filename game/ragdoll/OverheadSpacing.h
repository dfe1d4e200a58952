// Keeps the fighters' overhead displays (name and health bar) apart on screen. Each display
// stands over its fighter's head; in a clinch the heads are a hand apart and the two displays
// would print over each other. After the heads have moved for the frame, each display steps
// sideways (along the camera's right) by half of what the pair lacks of `minApart`, away from
// the other, so both stay readable and each still sits over its own fighter.
#pragma once

#include <vector>

#include "platform/Engine.h"

namespace rb {

class OverheadSpacing : public Component {
 public:
  Ref<Transform> anchor;    // the point the display stands over (the head)
  float minApart = 0.85f;   // world units between the two displays' centres, across the view
  float rowHeight = 0.4f;   // displays farther apart than this up or down do not crowd each other
  bool preferLeft = false;  // the side it takes when the two stand exactly in line

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  static inline std::vector<Ref<OverheadSpacing>> live;
};

}  // namespace rb
