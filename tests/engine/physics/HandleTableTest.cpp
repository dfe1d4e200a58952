// The generational slots behind the physics components' handles.
#include <gtest/gtest.h>

#include "engine/physics/HandleTable.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

struct Item {
  int value = 0;
};
using Table = HandleTable<Item, PhysicsBodyId>;

TEST(HandleTable, AHandleReadsAsAbsentOnceItsSlotIsFreedEvenWhenTheSlotIsReused) {
  Table table;
  Item a{1}, b{2}, c{3};
  EXPECT_EQ(table.Get(PhysicsBodyId{}), nullptr);  // the empty handle names nothing
  const PhysicsBodyId ha = table.Add(&a), hb = table.Add(&b);
  EXPECT_TRUE(ha);
  EXPECT_EQ(table.Get(ha), &a);
  EXPECT_EQ(table.Get(hb), &b);
  table.Remove(ha);
  table.Remove(ha);  // twice is harmless and frees nothing else
  EXPECT_EQ(table.Get(ha), nullptr);
  EXPECT_EQ(table.Get(hb), &b);
  const PhysicsBodyId hc = table.Add(&c);
  EXPECT_EQ(hc.index, ha.index);  // the freed slot, under a new generation
  EXPECT_NE(hc.generation, ha.generation);
  EXPECT_EQ(table.Get(ha), nullptr);
  EXPECT_EQ(table.Get(hc), &c);
  EXPECT_EQ(table.Get(PhysicsBodyId{ha.index + 100, 1}), nullptr);  // out of range
}

// A body that leaves the world and comes back gets a new record; what it read before is gone.
TEST(PhysicsHandles, ARigidbodyOutOfTheWorldReadsItsOwnValuesNotAStaleRecord) {
  test::SceneFixture w;
  w.UsePhysics();
  GameObject* g = w.Create("ball");
  g->AddComponent<SphereCollider>();
  auto* body = g->AddComponent<Rigidbody>();
  body->useGravity = false;
  body->SetVelocity({1, 0, 0});
  w.StepSeconds(0.1f);
  EXPECT_NEAR(body->velocity().x, 1.0f, 1e-3f);
  body->SetEnabled(false);
  body->SetVelocity({0, 2, 0});  // kept until the body is back in the world
  EXPECT_EQ(body->velocity(), Vector3(0, 2, 0));
  body->SetEnabled(true);
  w.StepSeconds(0.1f);
  EXPECT_NEAR(body->velocity().y, 2.0f, 1e-3f);
  EXPECT_NEAR(body->velocity().x, 0.0f, 1e-3f);
}

}  // namespace
}  // namespace rb
