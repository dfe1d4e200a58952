// The settings drawer's picture-quality switch: a press turns the renderer's quality between
// fast and fine and keeps the choice in the store, which the next start follows; its label
// says the quality drawn now. Without a window it only keeps the choice.
//
// Ownership: a component on the button's object; it listens to that object's Button.
#pragma once

#include "platform/Engine.h"
#include "platform/Render.h"

namespace rb {

class QualityButton : public Component {
 public:
  static constexpr const char* kFastLabel = "FAST";
  static constexpr const char* kFineLabel = "FINE";

  void Awake() override;
  void Start() override;
  // What a press does.
  void Toggle();

 private:
  void ShowLabel();
};

}  // namespace rb
