// One fighter's full-body IK solve with all eleven effectors at full position and pull weight,
// on targets that wander around the body and often out of reach, so every part of the solve
// runs: the body pass with its rounds, the spine lean, the head chain and the four limbs.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "HeapCount.h"
#include "content/FighterAnimations.h"
#include "content/FighterSkeleton.h"
#include "engine/scene/FrameLoop.h"
#include "platform/Ik.h"

namespace rb {
namespace {

struct PosedFighter {
  PosedFighter() {
    loop.scene().MakeCurrent();
    GameObject* root = loop.scene().CreateObject("Fighter");
    GameObject& skeleton = FighterSkeleton::Build(root->transform());
    animator = &FighterAnimations::AttachAnimator(skeleton);
    ik = skeleton.AddComponent<FullBodyIk>();
    animator->Advance(0.5f);
    ik->CreateTargets(&root->transform());
    for (int i = 0; i < kIkEffectorCount; ++i) {
      FullBodyIk::Effector& e = ik->effector(static_cast<IkEffector>(i));
      start[static_cast<std::size_t>(i)] = e.target->position();
      e.positionWeight = 1.0f;
      e.pullWeight = 1.0f;
    }
  }
  void MoveTargets(int tick) {
    for (int i = 0; i < kIkEffectorCount; ++i) {
      const float phase = 0.05f * static_cast<float>(tick) + 1.7f * static_cast<float>(i);
      ik->effector(static_cast<IkEffector>(i))
          .target->SetPosition(start[static_cast<std::size_t>(i)] +
                               Vector3(std::sin(phase), 0.6f * std::cos(1.3f * phase), std::sin(0.7f * phase)) * 0.5f);
    }
  }

  FrameLoop loop;
  Animator* animator = nullptr;
  FullBodyIk* ik = nullptr;
  std::array<Vector3, kIkEffectorCount> start{};
};

// The solve alone: each one starts from the animated pose it restores.
void BM_FullBodyIkSolve(benchmark::State& state) {
  PosedFighter f;
  int tick = 0;
  f.MoveTargets(tick);
  f.ik->Solve();  // binds the bones
  const std::uint64_t before = BenchHeapAllocations();
  for (auto _ : state) {
    f.MoveTargets(++tick);
    f.ik->Solve();
  }
  state.counters["allocs_per_solve"] =
      static_cast<double>(BenchHeapAllocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FullBodyIkSolve);

// As in a frame: the animator writes its pose, then the solver bends it.
void BM_FullBodyIkSolveAfterAnimator(benchmark::State& state) {
  PosedFighter f;
  int tick = 0;
  f.ik->Solve();
  const std::uint64_t before = BenchHeapAllocations();
  for (auto _ : state) {
    f.MoveTargets(++tick);
    f.animator->Advance(1.0f / 60.0f);
    f.ik->Solve();
  }
  state.counters["allocs_per_solve"] =
      static_cast<double>(BenchHeapAllocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FullBodyIkSolveAfterAnimator);

// The animator alone, to read the solver's share off the one above.
void BM_FighterAnimatorAdvance(benchmark::State& state) {
  PosedFighter f;
  for (auto _ : state) f.animator->Advance(1.0f / 60.0f);
}
BENCHMARK(BM_FighterAnimatorAdvance);

}  // namespace
}  // namespace rb
