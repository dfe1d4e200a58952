// The player's puppet hangs from its hand like a body: however hard a new player mashes the
// keys, the body never loops round the hand and the chest stays below it but for brief swings.
#include <random>

#include "game/ninja/PuppetSwing.h"
#include "tests/game/ninja/NinjaWorld.h"

namespace rb::test {
namespace {

// Follows the puppet every physics step.
class SwingRecorder : public Component {
 public:
  Ref<NinjaHandController> puppet;
  PuppetSwing swing;
  void FixedUpdate() override {
    if (NinjaHandController* p = puppet.get()) swing.Sample(*p);
  }
};

class PuppetSwingTest : public NinjaWorld {
 protected:
  // Full stick in one of the eight directions or none, each held a fraction of a second, for
  // `seconds` of a fight against a standing opponent that swings back.
  PuppetSwing Mash(std::uint32_t seed, float seconds) {
    BuildLevel(0);
    GameManager::startGame = true;
    NinjaHandController* p = Player();
    p->myHealthInfo.canDie = false;
    Opponent(0)->myHealthInfo.canDie = false;
    auto* recorder = Create("SwingRecorder")->AddComponent<SwingRecorder>();
    recorder->puppet = p;
    std::mt19937 rng(seed);
    float held = 0.0f;
    beforeFrame.push_back([&] {
      held -= kFrame;
      if (held > 0.0f) return;
      held = std::uniform_real_distribution<float>(0.15f, 0.6f)(rng);
      const Vector2 keys[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
      stick->SetFromDevices(keys[std::uniform_int_distribution<int>(0, 8)(rng)]);
    });
    StepSeconds(seconds);
    beforeFrame.clear();
    return recorder->swing;
  }
};

TEST_F(PuppetSwingTest, MashedKeysNeverLoopTheBodyRoundTheHandNorHoldItUpsideDown) {
  float above = 0.0f;
  constexpr int kSeeds = 6;
  for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const PuppetSwing swing = Mash(seed, 20.0f);
    ASSERT_GT(swing.steps(), 900);
    EXPECT_LT(swing.bodyTurnDegrees(), 360.0f) << "the body wound round the hand";
    EXPECT_LT(swing.handTurnDegrees(), 360.0f) << "the hand turned a full circle";
    EXPECT_LT(swing.chestAboveShare(), 0.1f);
    above += swing.chestAboveShare() / kSeeds;
  }
  EXPECT_LT(above, 0.05f) << "the chest is above the hand in brief swings only";
}

}  // namespace
}  // namespace rb::test
