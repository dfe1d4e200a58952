// The autoplay's styles, watched frame by frame inside the game they play: the idle style never
// touches the stick, the sword hand or a joint circle, fights with the free weapon and spends
// nothing; the same watch sees the player style do each of those things, so it is not blind.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/AutoplayBot.h"
#include "content/StartScene.h"
#include "engine/runtime/Runtime.h"
#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/ninja/NinjaHandController.h"
#include "game/posefight/AngleFight.h"
#include "game/posefight/CharController.h"
#include "game/posefight/ScreenGoFollow.h"
#include "game/ragdoll/EnemyAI.h"
#include "game/ragdoll/PlayerController.h"
#include "game/ui/CoinsUpdater.h"
#include "game/ui/UiHandler.h"
#include "platform/Store.h"
#include "support/SceneFixture.h"
#include "support/ShippedRuntime.h"

namespace rb {
namespace {

// What a run of the bot did to the controls, seen from the game's side.
struct Watched {
  bool stickMoved = false;         // the on-screen stick held or pushed
  bool handMoved = false;          // the ninja's sword hand moved by the stick
  bool circleHeld = false;         // a joint circle grabbed
  bool coinsSpent = false;         // the balance ever went down
  std::vector<int> weapons;        // per pose fight: the weapon in the player's hand at the charge...
  std::vector<int> free;           // ...and the fighter's free one
  std::vector<std::string> lines;  // the fight lines
  int fistFrames = 0;              // frames of a running fist fight...
  int fistFramesWalkingIn = 0;     // ...with the stick pushed towards the opponent
  int fistFramesBackingOff = 0;    // ...pushed away from it
  int fistFramesClose = 0;         // ...with the fighters less than two units apart
  int fistFramesAtSpacing = 0;     // ...and within a quarter unit of the player's spacing
  bool finished = false;
};

// `afterFight` runs as each fight line comes, with the number of fights so far.
Watched Play(BotStyle style, GameType mode, int fights, const std::function<void(std::size_t)>& afterFight = {}) {
  test::TempDir dir;
  RuntimeOptions options = test::ShippedRuntimeOptions(dir);
  options.seed = 3;
  Runtime runtime(options);
  StartOptions start;
  start.mode = mode;
  start.autoplay = true;
  start.fights = fights;
  StartScene::Build(runtime.scene(), start);
  GameObject* holder = runtime.scene().CreateObject("AutoplayBot");
  holder->dontDestroyOnLoad = true;
  auto* bot = holder->AddComponent<AutoplayBot>(runtime.input(), fights, options.seed, style);
  Watched w;
  bot->report = [&](const std::string& line) {
    if (line.rfind("fight=", 0) != 0) return;
    w.lines.push_back(line);
    if (afterFight) afterFight(w.lines.size());
  };
  bot->finished = [&w](int) { w.finished = true; };

  int coins = 0;
  bool charging = false;
  for (int frame = 0; !w.finished && frame < 60 * 60 * 5 * fights; ++frame) {
    runtime.Frame();
    UiHandler* ui = UiHandler::Instance();
    GameManager* gm = GameManager::Instance();
    const Joystick* stick = ui->general.joystick ? ui->general.joystick->GetComponentInChildren<Joystick>() : nullptr;
    if (stick && (stick->dragging() || stick->Direction().SqrMagnitude() > 0.0f)) w.stickMoved = true;
    if (const NinjaHandController* hand = gm->currentNinjaPlayer.get(); hand && hand->direction != Vector3::Zero())
      w.handMoved = true;
    if (ScreenGoFollow::isCircleInHold) w.circleHeld = true;
    const PlayerController* fister = gm->currentLevelData.currentPlayers.playerDataRagdoll.playerController.get();
    const EnemyAI* foe = gm->currentLevelData.currentPlayers.enemyDataRagdoll.enemyAI.get();
    if (GameManager::startGame && stick && fister && foe) {
      const Vector3 to = foe->transform().position() - fister->transform().position();
      const float towards = Vector3::Dot(fister->transform().forward(), to) >= 0 ? 1.0f : -1.0f;
      ++w.fistFrames;
      if (stick->Direction().x * towards > 0.5f) ++w.fistFramesWalkingIn;
      if (stick->Direction().x * towards < -0.5f) ++w.fistFramesBackingOff;
      const float apart = Vector3{to.x, 0.0f, to.z}.Magnitude();
      if (apart < 2.0f) ++w.fistFramesClose;
      if (std::fabs(apart - AutoplayBot::kFistSpacing) < 0.25f) ++w.fistFramesAtSpacing;
    }
    const int balance = Store::Get().GetInt(SharedPref::Coins);
    if (balance < coins) w.coinsSpent = true;
    coins = balance;
    if (GameManager::startKavroFight && !charging) {
      const AngleFight* fight = gm->currentAngleFight ? gm->currentAngleFight->GetComponent<AngleFight>() : nullptr;
      if (const CharController* player = fight ? fight->player.get() : nullptr) {
        int shown = -1;
        for (std::size_t i = 0; i < player->weapons.size(); ++i)
          if (player->weapons[i] && player->weapons[i]->activeSelf()) shown = static_cast<int>(i);
        w.weapons.push_back(shown);
        w.free.push_back(player->weaponId);
      }
    }
    charging = GameManager::startKavroFight;
  }
  return w;
}

TEST(BotStyles, IdleLeavesTheStickTheHandAndTheCirclesAloneAndTakesTheFreeWeapon) {
  struct Case {
    GameType mode;
    int fights;
  };
  for (const Case c : {Case{GameType::ragdoll, 1}, Case{GameType::ninja, 2}, Case{GameType::angle, 3}}) {
    SCOPED_TRACE("mode " + std::to_string(static_cast<int>(c.mode)));
    const Watched idle = Play(BotStyle::idle, c.mode, c.fights);
    ASSERT_TRUE(idle.finished) << "the idle style still plays its fights to the end";
    ASSERT_EQ(idle.lines.size(), static_cast<std::size_t>(c.fights));
    for (const std::string& line : idle.lines) EXPECT_NE(line.find(" bot=idle "), std::string::npos) << line;
    EXPECT_FALSE(idle.stickMoved);
    EXPECT_FALSE(idle.handMoved);
    EXPECT_FALSE(idle.circleHeld);
    EXPECT_FALSE(idle.coinsSpent) << "no coin weapon, no purchase";
    if (c.mode == GameType::angle) {
      ASSERT_EQ(idle.weapons.size(), static_cast<std::size_t>(c.fights)) << "every pose is confirmed";
      EXPECT_EQ(idle.weapons, idle.free) << "the free weapon, every time";
    }

    // The same watch on the player style: it sees the controls being worked.
    const Watched player = Play(BotStyle::player, c.mode, c.fights);
    ASSERT_TRUE(player.finished);
    if (c.mode == GameType::angle) {
      EXPECT_TRUE(player.circleHeld);
    } else {
      EXPECT_TRUE(player.stickMoved);
      EXPECT_EQ(player.handMoved, c.mode == GameType::ninja);
    }
  }
}

// The rusher walks in on the fist-fight opponent from the bell to the knock-out; the player
// backs off and holds now and then, so the same count tells them apart.
TEST(BotStyles, TheRusherHoldsTheStickTowardsTheOpponentAllFight) {
  const Watched rusher = Play(BotStyle::rusher, GameType::ragdoll, 2);
  ASSERT_TRUE(rusher.finished);
  ASSERT_EQ(rusher.lines.size(), 2u);
  for (const std::string& line : rusher.lines) EXPECT_NE(line.find(" bot=rusher "), std::string::npos) << line;
  ASSERT_GT(rusher.fistFrames, 600);
  // The stick is taken a frame or two after the bell and after each turn-around.
  EXPECT_GE(rusher.fistFramesWalkingIn, rusher.fistFrames * 99 / 100)
      << rusher.fistFramesWalkingIn << " of " << rusher.fistFrames;

  const Watched player = Play(BotStyle::player, GameType::ragdoll, 2);
  ASSERT_TRUE(player.finished);
  ASSERT_GT(player.fistFrames, 600);
  EXPECT_LT(player.fistFramesWalkingIn, player.fistFrames * 99 / 100)
      << player.fistFramesWalkingIn << " of " << player.fistFrames;

  // Once they have met, the player holds the opponent at the end of its fists' reach, stepping
  // back as it presses in; the rusher stands chest to chest.
  for (const auto& [name, w, atSpacing] : {std::tuple{"player", &player, true}, std::tuple{"rusher", &rusher, false}}) {
    ASSERT_GT(w->fistFramesClose, 300) << name;
    const int share = 100 * w->fistFramesAtSpacing / w->fistFramesClose;
    if (atSpacing) {
      EXPECT_GT(share, 60) << name;
      EXPECT_GT(w->fistFramesBackingOff, w->fistFrames / 20) << name;
    } else {
      EXPECT_LT(share, 30) << name;
    }
  }
}

// Too few coins for any fighter, the shop may show advert buttons where the prices would be;
// once the balance has grown the buyer looks again and buys the cheapest fighter (150).
TEST(BotStyles, TheBuyerLooksInTheShopAgainOnceItMayAffordAFighter) {
  const Watched buyer = Play(BotStyle::buyer, GameType::angle, 2, [](std::size_t fights) {
    if (fights == 1) CoinsUpdater::ChangeCoins(300);  // as if earned
  });
  ASSERT_TRUE(buyer.finished);
  ASSERT_EQ(buyer.lines.size(), 2u);
  EXPECT_NE(buyer.lines[0].find(" fighter=0"), std::string::npos) << buyer.lines[0];
  EXPECT_NE(buyer.lines[1].find(" fighter=1"), std::string::npos) << buyer.lines[1];
  EXPECT_TRUE(buyer.coinsSpent);
}

// The player's answer to a pose: its thrust goes for the part it would meet first as the two
// close in. A leg kicked far out is met before the chest, so the blade points down at it; a leg
// barely forward is not worth the reach lost by pointing down, and a head leaning far in is
// worth pointing up at.
TEST(BotStyles, ThePlayerThrustsAtThePartItWouldMeetFirst) {
  const Vector3 opponent{0, 0, 4}, player{0, 0, -4}, elbow{0, 1.2f, -3.6f};
  const float reach = 1.3f;
  const Vector3 chest{0, 1.2f, 3.9f}, head{0, 1.6f, 4.0f};  // the opponent faces -z
  struct Case {
    const char* what;
    std::vector<Vector3> parts;
    float pitch;
  };
  for (const Case& c :
       {Case{"a kick far out", {chest, head, {0, 0.4f, 3.4f}}, -37.98f},
        Case{"a leg barely forward", {chest, head, {0, 0.4f, 3.8f}}, 0.0f},
        Case{"a head leaning far in", {chest, {0, 1.6f, 3.5f}}, 17.92f}, Case{"nothing to aim at", {}, 0.0f}})
    EXPECT_NEAR(ThrustPitch(c.parts, opponent, player, elbow, reach), c.pitch, 0.05f) << c.what;
}

}  // namespace
}  // namespace rb
