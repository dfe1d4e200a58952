// The game's two sound catalogues, made from the synthesized clips: every effect (keys 1 to 29,
// in value order) and the music (BGSound, looping).
#pragma once

#include <memory>

#include "game/audio/SoundsData.h"

namespace rb {

class SoundLibrary {
 public:
  struct Catalogues {
    std::shared_ptr<SoundsData> effects;
    std::shared_ptr<SoundsData> music;
  };

  // Synthesizes every clip; call once at start and share the result.
  static Catalogues Build();
  // The base volume the catalogue gives a sound.
  static float VolumeOf(SoundsNames::Sound sound);
};

}  // namespace rb
