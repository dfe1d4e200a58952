// Fights in a row: what the engine keeps from one fight serves the next, so a fight's frames
// take nothing from the heap once one fight has been played.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/physics/BulletBlockPool.h"
#include "platform/Physics.h"
#include "platform/Sequence.h"
#include "platform/Tween.h"
#include "support/AllocationCounter.h"
#include "support/RagdollRig.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

// A fighter's part as the game's parts behave: a blow or a glove's touch, unless the part is
// still reeling from the last, starts a flinch (a sequence that waits), a delayed recovery and
// a short tween sequence on the part.
struct Flinching : Component {
  int struck = 0, flinched = 0, recovered = 0;
  bool reeling = false;
  void OnCollisionEnter(const Collision&) override { Struck(); }
  void OnTriggerEnter(Collider&) override { Struck(); }
  void Struck() {
    ++struck;
    if (reeling) return;
    reeling = true;
    StartCoroutine(Flinch());
    Invoke("Recover", 0.1f, [this] { ++recovered; });
    Tween shake = Tween::NewSequence();
    shake.Append(Tween::Value(0, 1, 0.05f, [](float) {})).AppendInterval(0.05f).SetTarget(gameObject());
  }
  Sequence Flinch() {
    co_await WaitForSeconds{0.2f};
    ++flinched;
    reeling = false;
  }
};

// Swings the rig's limbs every physics step and walks it forward.
struct Fighting : Component {
  test::RagdollRig* rig = nullptr;
  float speed = 0.4f;
  void FixedUpdate() override {
    rig->Pose(static_cast<float>(Time::time) * 1.7f);
    transform().Translate(transform().forward() * (speed * Time::deltaTime), true);
  }
};

struct Fighter {
  test::RagdollRig rig;
  SphereCollider* glove = nullptr;        // a trigger on the right hand, solid after a knock-out
  ConfigurableJoint* reaction = nullptr;  // off until a hit's reaction holds the chest
  Fighter(Scene& scene, const char* name, Vector3 at, float facing) : rig(scene, name, at, facing) {
    for (auto& part : rig.parts) part.object->AddComponent<Flinching>();
    rig.root->AddComponent<Fighting>()->rig = &rig;
    GameObject* g =
        scene.CreateObject(std::string(name) + "/glove", &rig.parts[test::RagdollRig::kHandR].object->transform());
    glove = g->AddComponent<SphereCollider>();
    glove->radius = 0.07f;
    glove->isTrigger = true;
    GameObject& chest = *rig.parts[test::RagdollRig::kChest].object;
    reaction = chest.AddComponent<ConfigurableJoint>();
    reaction->connectedBody = rig.parts[test::RagdollRig::kPelvis].body;
    reaction->SetEnabled(false);
  }
  int Count(int Flinching::*what) const {
    int n = 0;
    for (auto& part : rig.parts) n += part.object->GetComponent<Flinching>()->*what;
    return n;
  }
};

struct FightTotals {
  long allocations = 0;
  std::uint64_t bulletBlocks = 0;
  int struck = 0, flinched = 0, recovered = 0, rayHits = 0;
  std::size_t jointsAfterKnockOut = 0;
};

// One fight of two freshly built fighters walking into each other: a ray cast every frame, a
// reaction joint switched on and off, and a knock-out that destroys every joint and makes the
// gloves solid. Counted from the first frame after the fighters are built to the last.
FightTotals Fight(test::SceneFixture& w) {
  Fighter a(w.scene(), "a", {0, 0.05f, -0.6f}, 0), b(w.scene(), "b", {0, 0.05f, 0.6f}, 180);
  FightTotals t;
  test::AllocationCounter::Start();
  const std::uint64_t blocks = BulletBlockPool::heapBlocks();
  for (int frame = 0; frame < 240; ++frame) {
    RaycastHit hit;
    const Vector3 eyes = a.rig.parts[test::RagdollRig::kHead].object->transform().position();
    t.rayHits += Physics::Raycast(eyes, {0, 0, 1}, hit, 3.0f) ? 1 : 0;
    for (Fighter* f : {&a, &b}) {
      if (frame == 60 || frame == 90) f->reaction->SetEnabled(frame == 60);
      if (frame == 150) {
        f->rig.KnockOut(w.scene());
        w.scene().Destroy(f->reaction);
        f->glove->isTrigger = false;
        f->rig.root->GetComponent<Fighting>()->SetEnabled(false);
      }
    }
    w.Step();
  }
  t.allocations = test::AllocationCounter::Stop();
  t.bulletBlocks = BulletBlockPool::heapBlocks() - blocks;
  t.jointsAfterKnockOut = w.physics->jointCount();
  for (Fighter* f : {&a, &b}) {
    t.struck += f->Count(&Flinching::struck);
    t.flinched += f->Count(&Flinching::flinched);
    t.recovered += f->Count(&Flinching::recovered);
    w.scene().Destroy(f->rig.root);
  }
  w.Step(2);
  return t;
}

TEST(PhysicsFights, TheNextFightTakesNothingFromTheHeap) {
  test::SceneFixture w;
  w.UsePhysics();
  GameObject* ground = w.Create("ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {40, 1, 40};

  const FightTotals first = Fight(w);
  const FightTotals second = Fight(w);
  for (const FightTotals* t : {&first, &second}) {
    EXPECT_GT(t->struck, 0) << "the fighters met";
    EXPECT_GT(t->flinched, 0);
    EXPECT_GT(t->recovered, 0);
    EXPECT_GT(t->rayHits, 0) << "the look found the opponent";
    EXPECT_EQ(t->jointsAfterKnockOut, 0u);
  }
  EXPECT_EQ(second.allocations, 0);
  EXPECT_EQ(second.bulletBlocks, 0u);
}

}  // namespace
}  // namespace rb
