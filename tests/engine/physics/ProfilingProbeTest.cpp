// The profiling probes of the frame loop and the physics world: the benchmarks time a fixed
// step and Bullet's part of it through them, so they must bracket exactly what they claim.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "platform/Physics.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

struct StepLog : Component {
  std::string* log = nullptr;
  void FixedUpdate() override { *log += 'F'; }
  void OnCollisionEnter(const Collision&) override { *log += 'C'; }
};

TEST(ProfilingProbes, FixedStepProbeWrapsHooksAndWorldStepWithBulletInside) {
  test::SceneFixture w;
  PhysicsWorld& physics = w.UsePhysics();
  GameObject* ground = w.Create("ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {10, 1, 10};
  GameObject* ball = w.Create("ball");
  ball->transform().SetPosition({0, 0.6f, 0});
  ball->AddComponent<SphereCollider>()->radius = 0.5f;
  ball->AddComponent<Rigidbody>()->mass = 1;

  std::string log;
  ball->AddComponent<StepLog>()->log = &log;
  w.loop.fixedStepProbe = [&log](bool begin) { log += begin ? '[' : ']'; };
  physics.bulletStepProbe = [&log](bool begin) { log += begin ? '(' : ')'; };
  w.StepSeconds(1.0f);

  // Every step: the probe opens, the hooks run, Bullet's work is done in its two windows (the
  // joints' frames for the drives, then its step), contacts are told, the probe closes.
  EXPECT_TRUE(std::regex_match(log, std::regex(R"((\[F\(\)\(\)C*\])+)"))) << log;
  EXPECT_GE(std::count(log.begin(), log.end(), '['), 49);
  EXPECT_NE(log.find("()C]"), std::string::npos) << "the ball's landing is told inside the step";

  // Cleared probes are simply not called.
  w.loop.fixedStepProbe = {};
  physics.bulletStepProbe = {};
  log.clear();
  w.StepSeconds(0.1f);
  EXPECT_TRUE(std::regex_match(log, std::regex("F+"))) << log;
}

}  // namespace
}  // namespace rb
