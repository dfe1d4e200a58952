// A ninja opponent. Its moves (closing in, the sword's rhythm, the recovery after a hit) are
// the template's NinjaOpponentMoves; what this class adds is the cut: a blade passing through
// it takes one random limb off.
//
// A piece cut off is debris: it and whatever hangs from it (the shin below a cut thigh) leave
// the fighter's blade contacts at once, and no later cut picks a joint inside it.
#pragma once

#include <vector>

#include "game/ninja/NinjaEnvironments.h"
#include "game/ninja/NinjaExtension.h"

namespace rb {

class NinjaAI : public NinjaExtension {
 public:
  // Cuts one limb chosen at random among the whole body; nothing when no joint is left.
  void SetBoneFree();
  // The arena's word on this opponent, given as it is placed (before its first fight step):
  // its health and its blade's damage as shares of its design's, and its pace.
  void Strengthen(const NinjaOppStrength& strength);

  void Awake() override;
  // Full health, then a random opponent name on the label.
  void Start() override;

 private:
  // The parts hanging from `cut` (through hinges, however far down) lose their hit parts and
  // their joints leave `joints`.
  void Sever(GameObject& cut);

  // Room made in Awake: the cut comes in the middle of a fight step.
  static constexpr std::size_t kParts = 32;
  std::vector<HingeJoint*> hinges_;
  std::vector<GameObject*> severed_;
};

}  // namespace rb
