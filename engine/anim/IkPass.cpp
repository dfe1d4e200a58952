#include "engine/anim/IkPass.h"

#include "engine/scene/FrameLoop.h"
#include "platform/Ik.h"

namespace rb {

std::vector<FullBodyIk*>& IkRegistry() {
  static std::vector<FullBodyIk*> list;
  return list;
}

void IkPass::Attach(FrameLoop& loop) {
  loop.AddHook(FrameLoop::Phase::Pose, [&loop] { SolveAll(loop.scene()); });
}

void IkPass::SolveAll(Scene& scene) {
  // A solve never enables or disables a solver, so the list holds still during the walk.
  for (FullBodyIk* ik : IkRegistry())
    if (&ik->gameObject().scene() == &scene && ik->isActiveAndEnabled()) ik->Solve();
}

}  // namespace rb
