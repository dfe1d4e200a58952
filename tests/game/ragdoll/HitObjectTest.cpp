// When a contact between two body parts is a hit: a fist flies into a second part, and the
// table says what the two parts are and what state the fight is in.
#include <string>

#include "game/ragdoll/HitObject.h"
#include "game/ragdoll/ReactionHandler.h"
#include "tests/game/ragdoll/FightWorld.h"

namespace rb {
namespace {

struct ContactCase {
  const char* name;
  bool targetStrikes;  // the touched part is a fist or foot too
  bool sameSide;       // the touched part is the striker's own
  bool fightRunning;
  bool reacting;  // another reaction holds the lock
  bool targetHasHitObject;
  bool counts;
};

const ContactCase kContacts[] = {
    {"FistOnTorso", false, false, true, false, true, true},
    {"FistOnFist", true, false, true, false, true, false},
    {"FistOnOwnTorso", false, true, true, false, true, false},
    {"BeforeTheFight", false, false, false, false, true, false},
    {"WhileReacting", false, false, true, true, true, false},
    {"PartWithoutHitObject", false, false, true, false, false, false},
};

class HitContact : public ::testing::TestWithParam<ContactCase> {};

TEST_P(HitContact, OnlyAFistOnTheOtherSidesBodyCountsOnce) {
  const ContactCase& c = GetParam();
  constexpr float kDamage = 7.0f, kPlayerPower = 1.5f, kHealth = 50.0f;
  test::FightWorld w;
  auto fighter = [&](const char* name, bool isPlayer) {
    auto* f = w.Create(name)->AddComponent<CharacterExtension>();
    f->isPlayer = isPlayer;
    f->myHealthInfo.myHealth = f->startingHealth = kHealth;
    return f;
  };
  CharacterExtension* striker = fighter("Player", true);
  CharacterExtension* other = fighter("Enemy", false);
  CharacterExtension* targetOwner = c.sameSide ? striker : other;

  auto part = [&](CharacterExtension* owner, const char* name, Vector3 at) {
    GameObject* g = w.Create(name, &owner->transform());
    g->transform().SetPosition(at);
    auto* body = g->AddComponent<Rigidbody>();
    body->useGravity = false;
    return g;
  };
  GameObject* fist = part(striker, "RightHand", {0, 1.5f, 0});
  fist->AddComponent<SphereCollider>()->radius = 0.06f;
  fist->GetComponent<Rigidbody>()->collisionDetectionMode = CollisionDetectionMode::Continuous;
  auto* fistHit = fist->AddComponent<HitObject>();
  fistHit->myInfo = {striker, true, true, kDamage};

  GameObject* target = part(targetOwner, "Chest", {0, 1.5f, 0.8f});
  target->AddComponent<BoxCollider>()->size = {0.4f, 0.4f, 0.2f};
  target->GetComponent<Rigidbody>()->mass = 40.0f;
  if (c.targetHasHitObject)
    target->AddComponent<HitObject>()->myInfo = {targetOwner, targetOwner->isPlayer, c.targetStrikes, kDamage};
  // Added while the part is inactive, so that it starts switched off as a template's does.
  target->SetActive(false);
  auto* reaction = target->AddComponent<ReactionHandler>();
  reaction->SetEnabled(false);
  reaction->myReactionType = ReactionType::ValueReaction;
  target->SetActive(true);

  CharacterExtension::playerPower = kPlayerPower;
  CharacterExtension::isReacting = c.reacting;
  GameManager::startGame = c.fightRunning;
  w.Step();
  fist->GetComponent<Rigidbody>()->SetVelocity({0, 0, 4.0f});
  bool reacted = false;
  w.beforeFrame.push_back([&] { reacted = reacted || reaction->enabled(); });
  w.StepSeconds(0.6f);

  ASSERT_GT(fist->transform().position().z, 0.3f) << "the fist never reached the part";
  EXPECT_EQ(targetOwner->myHealthInfo.myHealth, c.counts ? kHealth - kDamage - kPlayerPower : kHealth);
  EXPECT_EQ(striker == targetOwner ? kHealth : striker->myHealthInfo.myHealth, kHealth);
  EXPECT_EQ(reacted, c.counts);
}

INSTANTIATE_TEST_SUITE_P(Cases, HitContact, ::testing::ValuesIn(kContacts),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace rb
