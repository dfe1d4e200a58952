// Guns: a pick-up arms the fighter that walks into it (and nobody twice), an armed gun fires at
// its rhythm, and its bullets hurt the body parts they pass through by physics contact, fly to
// where the aim point was at the shot and leave the fight when their flight time is up (kept,
// switched off, for the gun's later shots).
#include <gtest/gtest.h>

#include "HitPartScene.h"
#include "content/GunTemplates.h"
#include "game/ragdoll/BulletControll.h"
#include "game/ragdoll/BulletMover.h"
#include "game/ragdoll/GunTrigger.h"

namespace rb {
namespace {

struct GunScene : test::HitPartScene {
  GunCatalogue guns = GunCatalogue::Defaults();

  GunScene() {
    for (GunDefinition& g : guns.guns) {
      g.waitForShoot = 2.0f;  // a shot a second
      g.bullet.time = 0.7f;
      g.bullet.damage = 4.0f;
    }
    guns.aimHeight = 1.25f;
    guns.aimRange = 7.0f;
  }

  // A fighter facing +z with a hand at chest height holding every gun of the catalogue.
  CharacterExtension* Armable(const std::string& name, bool isPlayer, Vector3 at) {
    CharacterExtension* f = Fighter(name, isPlayer);
    f->transform().SetPosition(at);
    GameObject* hand = Part(f, name + "Hand", at + Vector3{0, 1.25f, 0}, true, /*gravity=*/false);
    f->allCharacterGuns = GunTemplates::BuildFighterGuns(hand->transform(), f->transform(), guns);
    return f;
  }

  static GameObject* Gun(CharacterExtension* f, GunType type) {
    for (auto& g : f->allCharacterGuns)
      if (g.gunType == type) return g.mygun.get();
    return nullptr;
  }

  std::vector<BulletMover*> Bullets() { return scene().FindObjectsOfType<BulletMover>(); }
  // In flight: a bullet whose flight is over is gone or kept, switched off, for a later shot.
  static bool Flying(const Ref<BulletMover>& bullet) { return bullet && bullet->gameObject().activeInHierarchy(); }
};

struct PickupCase {
  const char* name;
  bool playerEnters;
  GunType gunType;
};

class GunPickup : public ::testing::TestWithParam<PickupCase> {};

TEST_P(GunPickup, GivesTheEnteringFighterItsOwnGunOfThatKind) {
  const PickupCase& c = GetParam();
  GunScene s;
  CharacterExtension* player = s.Armable("Player", true, {-3, 0, 0});
  CharacterExtension* opponent = s.Armable("Enemy", false, {3, 0, 0});
  CharacterGuns pickup =
      GunTemplates::BuildPickup(s.Create("Guns")->transform(), *s.guns.Find(c.gunType), s.guns, "PickUp");
  pickup.mygun->SetActive(true);
  CharacterExtension* taker = c.playerEnters ? player : opponent;
  CharacterExtension* other = c.playerEnters ? opponent : player;
  s.Part(taker, "Foot", {0, 2.5f, 0});  // falls through the pick-up's volume

  ASSERT_TRUE(s.StepUntil([&] { return taker->iHaveGun; }, 120));
  EXPECT_FALSE(pickup.mygun->activeSelf());
  for (auto& g : taker->allCharacterGuns) EXPECT_EQ(g.mygun->activeSelf(), g.gunType == c.gunType) << g.mygun->name;
  EXPECT_FALSE(other->iHaveGun);
  for (auto& g : other->allCharacterGuns) EXPECT_FALSE(g.mygun->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, GunPickup,
                         ::testing::Values(PickupCase{"PlayerPistol", true, GunType::Pistol},
                                           PickupCase{"OpponentGrenadeLauncher", false, GunType::GrenadeLauncher},
                                           PickupCase{"PlayerARA1", true, GunType::ARA1}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GunPickupRefusal, ArmedFighterAndLooseObjectsLeaveThePickUp) {
  GunScene s;
  CharacterExtension* armed = s.Armable("Player", true, {-3, 0, 0});
  armed->SetThisGun(GunType::Pistol);
  CharacterGuns pickup =
      GunTemplates::BuildPickup(s.Create("Guns")->transform(), *s.guns.Find(GunType::ARA1), s.guns, "PickUp");
  pickup.mygun->SetActive(true);
  s.Part(armed, "Foot", {0, 2.5f, 0.2f});
  GameObject* ball = s.Create("Ball");  // a body without a joint: not a fighter's part
  ball->transform().SetPosition({0, 2.5f, -0.2f});
  ball->AddComponent<SphereCollider>()->radius = 0.15f;
  ball->AddComponent<Rigidbody>();

  s.StepSeconds(1.0f);
  ASSERT_LT(ball->transform().position().y, 0.0f);  // both fell all the way through
  EXPECT_TRUE(pickup.mygun->activeSelf());
  EXPECT_FALSE(GunScene::Gun(armed, GunType::ARA1)->activeSelf());
}

TEST(GunFiring, ShootsOnceEveryHalfWaitForShoot) {
  GunScene s;
  CharacterExtension* f = s.Armable("Player", true, {0, 0, 0});
  f->SetThisGun(GunType::Pistol);
  s.StepSeconds(0.95f);
  EXPECT_EQ(s.Bullets().size(), 0u);
  s.StepSeconds(0.1f);
  ASSERT_EQ(s.Bullets().size(), 1u);
  EXPECT_EQ(s.Bullets()[0]->transform().parent(), &GunScene::Gun(f, GunType::Pistol)->transform());
  s.StepSeconds(1.0f);  // the first is gone after 0.7 s, the second just fired
  EXPECT_EQ(s.Bullets().size(), 1u);
}

struct HitCase {
  const char* name;
  bool ownPart;  // the struck part belongs to the shooter
};

class BulletHit : public ::testing::TestWithParam<HitCase> {};

TEST_P(BulletHit, HurtsThePartItPassesAndCountsForTheOtherSide) {
  const HitCase& c = GetParam();
  GunScene s;
  CharacterExtension* shooter = s.Armable("Player", true, {0, 0, 0});
  CharacterExtension* opponent = s.Fighter("Enemy", false);
  CharacterExtension* struck = c.ownPart ? shooter : opponent;
  s.Part(struck, "Chest", {0, 1.3f, 3.0f}, true, /*gravity=*/false);  // on the line of fire
  shooter->SetThisGun(GunType::Pistol);

  ASSERT_TRUE(s.StepUntil([&] { return !s.Bullets().empty(); }, 90));
  Ref<BulletMover> bullet = s.Bullets()[0];
  ASSERT_TRUE(s.StepUntil([&] { return s.Health(struck) < 100.0f; }, 60));
  EXPECT_TRUE(bullet) << "a hit does not stop the bullet";
  EXPECT_FLOAT_EQ(s.Health(struck), 96.0f);
  EXPECT_EQ(bullet->GetComponent<BulletControll>()->myInfo.isPlayer, !struck->isPlayer);
  EXPECT_FLOAT_EQ(s.Health(c.ownPart ? opponent : shooter), 100.0f);
  s.StepSeconds(0.7f);
  EXPECT_FALSE(GunScene::Flying(bullet));
  EXPECT_FLOAT_EQ(s.Health(struck), 96.0f);

  // The next shot flies the kept bullet again, and it hurts as it did the first time.
  ASSERT_TRUE(s.StepUntil([&] { return s.Health(struck) < 96.0f; }, 90));
  EXPECT_TRUE(GunScene::Flying(bullet));
  EXPECT_EQ(s.Bullets(), std::vector<BulletMover*>{bullet.get()});
  EXPECT_FLOAT_EQ(s.Health(struck), 92.0f);
  EXPECT_FLOAT_EQ(s.Health(c.ownPart ? opponent : shooter), 100.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, BulletHit, ::testing::Values(HitCase{"Opponent", false}, HitCase{"OwnShooter", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(BulletFlight, MissFliesToWhereTheAimWasAndLeavesWhenItsTimeIsUp) {
  GunScene s;
  CharacterExtension* shooter = s.Armable("Player", true, {0, 0, 0});
  CharacterExtension* bystander = s.Fighter("Enemy", false);
  s.Part(bystander, "Chest", {2.0f, 1.3f, 3.0f}, true, /*gravity=*/false);  // off the line of fire
  shooter->SetThisGun(GunType::Pistol);
  Transform* aim = shooter->transform().FindDeep("GunAim");
  ASSERT_NE(aim, nullptr);
  const Vector3 aimAtShot = aim->position();

  ASSERT_TRUE(s.StepUntil([&] { return !s.Bullets().empty(); }, 90));
  Ref<BulletMover> bullet = s.Bullets()[0];
  aim->SetPosition(aimAtShot + Vector3{0, 5, 0});  // moving the aim after the shot changes nothing
  s.StepSeconds(0.65f);
  ASSERT_TRUE(bullet);
  EXPECT_LT(Vector3::Distance(bullet->transform().position(), aimAtShot), 1.0f);
  s.StepSeconds(0.1f);
  EXPECT_FALSE(GunScene::Flying(bullet));
  EXPECT_FLOAT_EQ(s.Health(bystander), 100.0f);

  // Fired again, the kept bullet leaves from the muzzle toward where the aim is now.
  const Vector3 muzzle = bullet->transform().parent()->TransformPoint(s.guns.Find(GunType::Pistol)->muzzle);
  ASSERT_TRUE(s.StepUntil([&] { return GunScene::Flying(bullet); }, 90));
  EXPECT_LT(Vector3::Distance(bullet->transform().position(), muzzle), 0.3f);
  const Vector3 aimNow = aim->position();
  s.StepSeconds(0.65f);
  EXPECT_LT(Vector3::Distance(bullet->transform().position(), aimNow), 1.0f);
}

TEST(BulletFlight, WithoutAnAimPointTheBulletStillGoesOnTime) {
  GunScene s;
  test::LogCapture log;
  GameObject* bullet = s.Create("Bullet");
  bullet->SetActive(false);
  bullet->AddComponent<BulletMover>()->time = 0.5f;
  bullet->SetActive(true);
  Ref<GameObject> ref(bullet);
  s.StepSeconds(0.45f);
  EXPECT_TRUE(ref);
  s.StepSeconds(0.1f);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(log.HasError("has no aim point"));
}

}  // namespace
}  // namespace rb
