// One entry of a sound catalogue: which sound it is, its clip, and how it is played.
#pragma once

#include <memory>
#include <string>

#include "game/audio/SoundsNames.h"
#include "platform/Audio.h"

namespace rb {

class SoundsInfo {
 public:
  std::string name;  // display label, filled from sName by the catalogue's authoring step
  SoundsNames::Sound sName = SoundsNames::Sound::BGSound;
  std::shared_ptr<const AudioClip> clip;
  bool loop = false;
  float voulme = 1.0f;  // base volume of the entry, 0 to 1
};

}  // namespace rb
