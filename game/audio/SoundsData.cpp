/*
 * Scans the list from the front to find a key, and at authoring time sizes the list before
 * labelling it, so entries just added get their names in the same pass.
 */
#include "game/audio/SoundsData.h"

#include <string>

namespace rb {

const SoundsInfo* SoundsData::Find(SoundsNames::Sound sound) const {
  for (const SoundsInfo& info : AllSounds)
    if (info.sName == sound) return &info;
  return nullptr;
}

void SoundsData::OnValidate() {
  // Every sound but the music, which lives in its own catalogue.
  constexpr int effectCount = SoundsNames::kCount - 1;
  if ((UpdateNames || AllSounds.empty()) && static_cast<int>(AllSounds.size()) != effectCount && effectCount >= 1) {
    for (int k = 0; k < effectCount; ++k) {
      if (static_cast<int>(AllSounds.size()) <= k) AllSounds.emplace_back();
      // Slot k takes key k + 1, which skips BGSound (0): slot 0 is ButtonClick and slot 28 is
      // Hit19.
      AllSounds[static_cast<std::size_t>(k)].sName = static_cast<SoundsNames::Sound>(k + 1);
    }
  }
  if (UpdateNames)
    for (SoundsInfo& info : AllSounds) info.name = std::string(SoundsNames::NameOf(info.sName));
}

}  // namespace rb
