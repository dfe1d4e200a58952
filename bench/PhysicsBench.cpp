// What the physics of a fight costs: two 15-part fighters on an arena floor, walking into each
// other with every limb driven toward an animated pose, for 600 steps (12 s of game time).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/scene/FrameLoop.h"
#include "engine/physics/PhysicsWorld.h"
#include "support/RagdollRig.h"

namespace rb {
namespace {

struct Walk : Component {
  test::RagdollRig* rig = nullptr;
  Vector3 speed;
  void FixedUpdate() override {
    if (Time::time < 4.2)
      transform().Translate(speed * Time::deltaTime, true);  // then they stand chest to chest and trade
    rig->Pose(static_cast<float>(Time::time));
  }
};

void BM_TwoRagdollFighters600Steps(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto loop = std::make_unique<FrameLoop>();
    auto physics = std::make_unique<PhysicsWorld>();
    physics->Attach(*loop);
    Scene& scene = loop->scene();
    GameObject* floor = scene.CreateObject("floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {20, 1, 20};
    test::RagdollRig a(scene, "a", {0, 0.0f, -2.2f}, 0);
    test::RagdollRig b(scene, "b", {0, 0.0f, 2.2f}, 180);
    auto* walkA = a.root->AddComponent<Walk>();
    walkA->rig = &a;
    walkA->speed = {0, 0, 0.5f};
    auto* walkB = b.root->AddComponent<Walk>();
    walkB->rig = &b;
    walkB->speed = {0, 0, -0.5f};
    state.ResumeTiming();

    for (int i = 0; i < 600; ++i) loop->Frame(Time::fixedDeltaTime);

    state.PauseTiming();
    benchmark::DoNotOptimize(a.parts[0].object->transform().position());
    physics.reset();
    loop.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 600);
}
BENCHMARK(BM_TwoRagdollFighters600Steps)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rb
