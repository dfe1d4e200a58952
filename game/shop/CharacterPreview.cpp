#include "game/shop/CharacterPreview.h"

#include <cmath>

#include "game/core/SharedPref.h"
#include "platform/Store.h"

namespace rb {

Transform* CharacterPreview::shown() const {
  Store* store = Store::TryGet();
  const int index = picked >= 0 ? picked : store ? store->GetInt(SharedPref::CurrentCharacterIndex, 0) : 0;
  if (index < 0 || static_cast<std::size_t>(index) >= stands.size()) return nullptr;
  return stands[static_cast<std::size_t>(index)].get();
}

void CharacterPreview::Place() {
  if (Text* t = caption.get()) {
    Store* store = Store::TryGet();
    const bool inUse = picked < 0 || (store && store->GetInt(SharedPref::CurrentCharacterIndex, 0) == picked);
    t->text = inUse ? kInUseCaption : kPreviewCaption;
  }
  Transform* stand = shown();
  if (!stand) return;
  // Real time: the stand keeps turning while the game is paused behind the shop.
  const float radians = static_cast<float>(Time::unscaledTime) * degreesPerSecond * Mathf::Deg2Rad;
  const Vector3 centre = stand->position();
  // Starts in front of the fighter (which faces +z on its plinth) and circles it.
  const Vector3 eye = centre + Vector3{std::sin(radians) * distance, height, std::cos(radians) * distance};
  transform().SetPosition(eye);
  transform().LookAt(centre + Vector3{0, lookHeight, 0});
}

}  // namespace rb
