// The frame step that runs every enabled full-body IK solver. It sits in the loop's pose phase:
// after the late hooks (where animators write their pose, in no promised order among
// components) and after the tweens (which move fighter roots and the targets inside them), and
// before the camera rig and rendering, which must see the bent skeleton. Headless frames run
// the same phase, so a seeded run solves exactly the same poses.
#pragma once

#include <vector>

namespace rb {

class FrameLoop;
class FullBodyIk;
class Scene;

class IkPass {
 public:
  static void Attach(FrameLoop& loop);
  // Every solver of that scene, in the order they were enabled.
  static void SolveAll(Scene& scene);
};

// Solvers register while enabled; engine-only.
std::vector<FullBodyIk*>& IkRegistry();

}  // namespace rb
