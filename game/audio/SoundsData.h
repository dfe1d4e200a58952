// An authored sound catalogue (the effects or the music). Built once by the content layer and
// shared by whoever plays from it.
#pragma once

#include <vector>

#include "game/audio/SoundsInfo.h"
#include "game/audio/SoundsNames.h"

namespace rb {

class SoundsData {
 public:
  bool UpdateNames = false;  // authoring switch: relabel every entry after its key
  std::vector<SoundsInfo> AllSounds;

  // The first entry with this key, or null.
  const SoundsInfo* Find(SoundsNames::Sound sound) const;

  // The authoring step run when a field changes: lays out one entry per sound except the music
  // (keys 1 to 29, in value order) and, with UpdateNames set, labels each entry after its key.
  // Clips, loop flags and volumes are left to whoever fills the catalogue.
  void OnValidate();
};

}  // namespace rb
