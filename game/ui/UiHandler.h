// The menus' controller. So far it only keeps the state of the sound button, which the audio
// controller sets at start; the menu buttons' images follow it.
#pragma once

#include "platform/Engine.h"

namespace rb {

class UiHandler : public Component {
 public:
  // true: the sound-on image; false: the muted one.
  static void SetAudioBtn(bool isOn);
  static inline bool audioButtonOn = true;
};

}  // namespace rb
