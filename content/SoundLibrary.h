// The game's two sound catalogues, made from the synthesized clips: every effect (keys 1 to 29,
// in value order) and the music (BGSound, looping).
#pragma once

#include <filesystem>
#include <memory>

#include "game/audio/SoundsData.h"

namespace rb {

class SoundLibrary {
 public:
  struct Catalogues {
    std::shared_ptr<SoundsData> effects;
    std::shared_ptr<SoundsData> music;
  };

  // Every clip, synthesized now, or with a `cacheFile` read from it on first use when it holds
  // this build's sounds (else synthesized and kept there). Call once at start and share it.
  static Catalogues Build(const std::filesystem::path& cacheFile = {});
  // The base volume the catalogue gives a sound.
  static float VolumeOf(SoundsNames::Sound sound);
};

}  // namespace rb
