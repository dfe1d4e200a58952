#include "game/ragdoll/HealthBarView.h"

#include <algorithm>

#include "platform/Camera.h"

namespace rb {

void HealthBarView::LateUpdate() {
  Image* bar = image.get();
  Transform* mesh = fill.get();
  if (!bar || !mesh) return;
  if (const Camera* cam = Camera::main()) transform().SetRotation(cam->transform().rotation());
  const float amount = bar->fillAmount();
  // A zero scale would make a degenerate matrix; a sliver reads as empty.
  mesh->SetLocalScale({std::max(amount, 1e-3f), 1.0f, 1.0f});
  const Vector3 p = mesh->localPosition();
  mesh->SetLocalPosition({-(1.0f - amount) * width * 0.5f, p.y, p.z});
}

}  // namespace rb
