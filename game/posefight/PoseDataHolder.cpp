#include "game/posefight/PoseDataHolder.h"

namespace rb {

void PoseDataHolder::OnValidate() {
  if (!createPositions) return;
  createPositions = false;
  if (!initTransform.standPos) initTransform.standPos = GetNewTransform(&transform(), kStandName);
  auto joints = initTransform.Joints();
  for (std::size_t i = 0; i < joints.size(); ++i)
    if (!*joints[i]) *joints[i] = GetNewTransform(initTransform.standPos.get(), kPointNames[i]);
}

Transform* PoseDataHolder::GetNewTransform(Transform* parent, std::string name) {
  Scene& scene = parent ? parent->gameObject().scene() : Scene::Current();
  GameObject* g = scene.CreateObject(std::move(name));
  // Made at the world origin, then hung below the parent where it stands.
  if (parent) g->transform().SetParent(parent, true);
  return &g->transform();
}

}  // namespace rb
