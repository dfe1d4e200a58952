// What one frame of the engine costs with a scene much busier than a fight: many objects with
// several components each, and many timed sequences waiting at once.
#include <benchmark/benchmark.h>

#include "engine/scene/FrameLoop.h"
#include "platform/Engine.h"
#include "platform/Sequence.h"

namespace rb {
namespace {

struct Spinner : Component {
  float angle = 0.0f;
  void Update() override {
    angle += 90.0f * Time::deltaTime;
    transform().SetLocalRotation(Quaternion::Euler(0.0f, angle, 0.0f));
  }
};
struct Mover : Component {
  void FixedUpdate() override { transform().SetPosition(transform().position() + Vector3(0.0f, 0.0f, 0.01f)); }
};
struct Watcher : Component {
  int seen = 0;
  void LateUpdate() override { seen += transform().position().z > 1.0f; }
};

// Objects with a frame hook, a physics-step hook and a late hook each, half of them children.
void BM_FrameWithBusyScene(benchmark::State& state) {
  FrameLoop loop;
  loop.scene().MakeCurrent();
  const int count = static_cast<int>(state.range(0));
  Transform* parent = nullptr;
  for (int i = 0; i < count; ++i) {
    GameObject* g = loop.scene().CreateObject("object", i % 2 ? parent : nullptr);
    if (i % 2 == 0) parent = &g->transform();
    g->AddComponent<Spinner>();
    g->AddComponent<Mover>();
    g->AddComponent<Watcher>();
  }
  loop.Frame(1.0f / 60.0f);
  for (auto _ : state) loop.Frame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWithBusyScene)->Arg(2000);

Sequence Waiter(int i) {
  for (;;) {
    co_await WaitForSeconds{0.05f * static_cast<float>(i % 20 + 1)};
    co_await NextFrame{};
  }
}

// Sequences suspended on game-time waits of different lengths, resumed as they come due.
void BM_FrameWithManySequences(benchmark::State& state) {
  FrameLoop loop;
  loop.scene().MakeCurrent();
  auto* owner = loop.scene().CreateObject("owner")->AddComponent<Spinner>();
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) owner->StartCoroutine(Waiter(i));
  for (auto _ : state) loop.Frame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWithManySequences)->Arg(10000);

}  // namespace
}  // namespace rb
