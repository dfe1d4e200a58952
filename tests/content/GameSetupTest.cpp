// The fight camera of the built game: in every arena it looks across the fighters' line from
// the side, with the player on the left of the picture and the opponent on the right.
#include <gtest/gtest.h>

#include <cmath>

#include "content/AssetPaths.h"
#include "content/GameSetup.h"
#include "content/StartScene.h"
#include "game/core/GameManager.h"
#include "platform/Camera.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

class GameSetupFightCamera : public ::testing::Test {
 protected:
  GameSetupFightCamera() { Store::Install(&store); }
  ~GameSetupFightCamera() override { Store::Install(nullptr); }
  test::SceneFixture f;
  test::MemoryStore store;
};

TEST_F(GameSetupFightCamera, LooksAtEveryArenasFightLineFromTheSidePlayerOnTheLeft) {
  GameManager* gm = GameSetup::Build(f.scene(), StartOptions{}, AssetPaths::Find());
  ASSERT_NE(gm, nullptr);
  ASSERT_TRUE(gm->general.ragDollCam && gm->general.targetGroup);
  const VirtualCamera* view = gm->general.ragDollCam->GetComponent<VirtualCamera>();
  ASSERT_NE(view, nullptr);
  CameraTargetGroup& group = *gm->general.targetGroup;
  ASSERT_FALSE(gm->environmentData.empty());

  for (const EnvironmentData& env : gm->environmentData) {
    SCOPED_TRACE(env.ENV->name);
    ASSERT_TRUE(env.playerPos && env.enemyPos);
    // The level set-up frames the two fighters; their spawns stand in for them.
    group.SetTarget(0, env.enemyPos.get());
    group.SetTarget(1, env.playerPos.get());
    const Vector3 from = view->WantedPosition(16.0f / 9.0f);
    const Quaternion look = view->WantedRotation(from);
    auto inView = [&](Vector3 world) { return Quaternion::Inverse(look) * (world - from); };
    const Vector3 player = inView(env.playerPos->position()), enemy = inView(env.enemyPos->position());

    EXPECT_GT(player.z, 0.0f);
    EXPECT_GT(enemy.z, 0.0f);
    EXPECT_LT(player.x, enemy.x);
    // From the side: the fighters stand about as far from the camera as each other, so their
    // line runs across the picture rather than into it.
    const Vector3 line = enemy - player;
    EXPECT_LT(std::fabs(line.z), 0.05f * line.Magnitude());
  }
}

}  // namespace
}  // namespace rb
