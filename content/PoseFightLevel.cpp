/*
 * Packs the authored assets and the roster into a template that assembles the whole level under
 * one root. The root's AngleFight is filled with references to the spots, cameras, target group
 * and poses as each is created. Spots have to come first, because the poses and the pose-render
 * camera are placed from the opponent's posing spot.
 */
#include "content/PoseFightLevel.h"

#include "content/PoseFighter.h"
#include "game/posefight/AngleFight.h"
#include "game/posefight/PoseDataHolder.h"
#include "game/posefight/PoseRenderCamera.h"
#include "platform/Camera.h"

namespace rb {

// The lambda holds its own copies of the assets and roster, so the template can be built after the
// caller's are gone.
Template PoseFightLevel::Build(const PoseFightAssets& assets, std::vector<AngleCharacterData> roster) {
  return Template("AngleFight",
                  [assets, roster = std::move(roster)](GameObject& root) { BuildInto(root, assets, roster); });
}

void PoseFightLevel::BuildInto(GameObject& root, const PoseFightAssets& assets,
                               const std::vector<AngleCharacterData>& roster) {
  Scene& scene = root.scene();
  // Built switched off: the level starts when the level set-up switches the copy on.
  root.SetActive(false);
  auto* fight = root.AddComponent<AngleFight>();
  fight->charactersData = roster;

  GameObject* spots = scene.CreateObject("Spots", &root.transform());
  auto slots = fight->positions.All();
  // Index i ties three lists together: the slot, its name and its authored place. They must keep
  // the same order and length.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    GameObject* g = scene.CreateObject(std::string(PlayerAndOpponentPositions::kNames[i]), &spots->transform());
    g->transform().SetPositionAndRotation(assets.spots[i].position, Quaternion::Euler(0, assets.spots[i].yaw, 0));
    *slots[i] = &g->transform();
  }

  GameObject* group = scene.CreateObject("TargetGroup", &root.transform());
  fight->targetGroup = group->AddComponent<CameraTargetGroup>();

  GameObject* cameras = scene.CreateObject("Cameras", &root.transform());
  for (const CameraDef& def : assets.cameras) {
    GameObject* g = scene.CreateObject(def.name, &cameras->transform());
    auto* cam = g->AddComponent<VirtualCamera>();
    cam->priority = kCameraPriority;
    if (def.follow.empty()) {
      g->transform().SetPosition(def.position);
      g->transform().LookAt(def.lookAt);
    } else {
      cam->followOffset = def.offset;
      cam->positionDamping = 0.25f;
    }
    // Every camera starts switched off, and `allCamera` keeps the order of the asset list.
    g->SetActive(false);
    fight->allCamera.emplace_back(cam);
  }

  // The opponent's poses stand on its posing spot, so taking one puts it there.
  Transform* spot = fight->positions.opponentPosePoition.get();
  GameObject* poses = scene.CreateObject("OpponentPoses", &root.transform());
  for (const PoseDef& pose : assets.opponentPoses) {
    GameObject* g = scene.CreateObject("Pose" + pose.name, &poses->transform());
    if (spot) g->transform().SetPositionAndRotation(spot->position(), spot->rotation());
    auto* holder = g->AddComponent<PoseDataHolder>();
    PoseFighter::PlacePose(*holder, pose);
    fight->opponentPoses.emplace_back(holder);
  }

  // The pose-render view's camera, facing the opponent on its posing spot from the player's side.
  if (spot) {
    GameObject* eye = scene.CreateObject("PoseRenderCam", &root.transform());
    // Both points are in the spot's own axes: 0.9 to its left, 1.25 up and 2.6 in front, aimed at
    // 0.95 above it. Moving or turning the spot in the file therefore carries this view along.
    eye->transform().SetPosition(spot->TransformPoint({-0.9f, 1.25f, 2.6f}));
    eye->transform().LookAt(spot->TransformPoint({0, 0.95f, 0}));
    eye->AddComponent<Camera>()->fieldOfView = 45.0f;
    eye->AddComponent<PoseRenderCamera>();
  }
  fight->limitations = {LimitationPerPhase{assets.dragMax, assets.dragMin}};
  fight->winAnim = AnimationName::Victory0;
  fight->loseAnim = AnimationName::Angry;
}

}  // namespace rb
