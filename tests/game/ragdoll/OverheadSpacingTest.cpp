// Two fighters' overhead displays in a clinch stay apart across the view, each still over its
// own fighter; displays that do not crowd each other stay where their heads put them.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ragdoll/OverheadSpacing.h"
#include "platform/Camera.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

TEST(OverheadSpacing, CrowdedDisplaysStepApartAcrossTheView) {
  test::SceneFixture f;
  // A camera beside the fight line (world z), looking along +x: its right is -z.
  GameObject* cam = f.Create("Main Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<Camera>();
  cam->transform().SetPosition({-9, 2, 0});
  cam->transform().SetRotation(Quaternion::Euler(0, 90, 0));
  const Vector3 right = cam->transform().right();

  struct Display {
    Transform* head;
    Transform* overhead;
  };
  auto make = [&](const char* name, bool left) {
    Transform* head = &f.Create(std::string(name) + "Head")->transform();
    GameObject* o = f.Create(std::string(name) + "Overhead");
    auto* s = o->AddComponent<OverheadSpacing>();
    s->anchor = head;
    s->preferLeft = left;
    return Display{head, &o->transform()};
  };
  const Display player = make("Player", true), enemy = make("Enemy", false);
  const float minApart = player.overhead->gameObject().GetComponent<OverheadSpacing>()->minApart;

  struct Case {
    const char* what;
    Vector3 playerHead, enemyHead;
    bool moved;
  };
  const Case cases[] = {
      {"a clinch", {0, 1.7f, -0.2f}, {0, 1.7f, 0.15f}, true},
      {"exactly in line", {0, 1.7f, 0}, {0.3f, 1.7f, 0}, true},
      {"apart", {0, 1.7f, -2.0f}, {0, 1.7f, 2.0f}, false},
      {"one fallen below the other", {0, 0.3f, 0.1f}, {0, 1.7f, 0}, false},
  };
  for (const Case& c : cases) {
    player.head->SetPosition(c.playerHead);
    enemy.head->SetPosition(c.enemyHead);
    f.Step();
    const Vector3 p = player.overhead->position(), e = enemy.overhead->position();
    if (!c.moved) {
      EXPECT_EQ(p, c.playerHead) << c.what;
      EXPECT_EQ(e, c.enemyHead) << c.what;
      continue;
    }
    const float across = Vector3::Dot(e - p, right);
    EXPECT_NEAR(std::fabs(across), minApart, 1e-3f) << c.what;
    // Each keeps the side its head is on; in line, the player's takes the left.
    const float heads = Vector3::Dot(c.enemyHead - c.playerHead, right);
    EXPECT_GT(across * (std::fabs(heads) > 1e-4f ? heads : 1.0f), 0.0f) << c.what;
    // Each moved only across the view, by half of what the pair lacked.
    for (auto [display, head] : {std::pair{p, c.playerHead}, std::pair{e, c.enemyHead}}) {
      const Vector3 step = display - head;
      EXPECT_NEAR(std::fabs(Vector3::Dot(step, right)), step.Magnitude(), 1e-4f) << c.what;
      EXPECT_LT(step.Magnitude(), minApart * 0.5f + 1e-3f) << c.what;
    }
  }
}

}  // namespace
}  // namespace rb
