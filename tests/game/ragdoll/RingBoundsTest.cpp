// The ring's rectangle in its arena's own frame: a long, narrow ring turned a quarter round, so
// a bound read along the wrong axis or taken from the wrong extent puts a fighter outside.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "game/ragdoll/RingBounds.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

struct RingCase {
  const char* name;
  Vector3 local;  // where the fighter's root stands, in the ring's frame about its centre
  bool inside;
  Vector3 held;  // where KeepInside leaves it, in the same frame
};

// Half extents 4 (x) by 1.5 (z), margin 0.5: the walkable box is x in [-3.5, 3.5], z in [-1, 1].
const RingCase kRing[] = {
    {"CentreStays", {0, 0, 0}, true, {0, 0, 0}},
    {"FarAlongTheLongSideStays", {3.4f, 0, 0.9f}, true, {3.4f, 0, 0.9f}},
    {"PastTheLongSideIsPulledIn", {5.0f, 0, 0}, false, {3.5f, 0, 0}},
    {"PastTheShortSideIsPulledIn", {0, 0, 2.0f}, false, {0, 0, 1.0f}},
    {"PastTheShortSideOnTheOtherFace", {1.0f, 0, -3.0f}, false, {1.0f, 0, -1.0f}},
    {"PastACornerTakesTheCorner", {-6.0f, 0, 4.0f}, false, {-3.5f, 0, 1.0f}},
};

void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

class RingBoundsCases : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingBoundsCases, KeepsTheRootInsideTheTurnedRectangle) {
  const RingCase& c = GetParam();
  test::SceneFixture f;
  GameObject* arena = f.Create("Arena");
  arena->transform().SetPosition({10, 0, -5});
  arena->transform().SetRotation(Quaternion::Euler(0, 90, 0));
  auto* ring = arena->AddComponent<RingBounds>();
  ring->center = {1, 0, 2};
  ring->halfExtents = {4.0f, 1.5f};
  ring->margin = 0.5f;
  ASSERT_EQ(RingBounds::Current(), ring);

  Transform& root = f.Create("Fighter")->transform();
  const Vector3 start = arena->transform().TransformPoint(c.local + ring->center);
  root.SetPosition({start.x, 0.3f, start.z});
  EXPECT_EQ(ring->Contains(root.position()), c.inside);
  EXPECT_EQ(RingBounds::KeepInside(root), !c.inside);
  const Vector3 held = arena->transform().InverseTransformPoint(root.position()) - ring->center;
  EXPECT_NEAR(held.x, c.held.x, 1e-4f);
  EXPECT_NEAR(held.z, c.held.z, 1e-4f);
  EXPECT_FLOAT_EQ(root.position().y, 0.3f) << "the ring moves a root along the floor only";
  EXPECT_TRUE(ring->Contains(root.position()));
}

INSTANTIATE_TEST_SUITE_P(Cases, RingBoundsCases, ::testing::ValuesIn(kRing),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace rb
