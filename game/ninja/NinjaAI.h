// A ninja opponent. Its moves (closing in, the sword's rhythm, the recovery after a hit) are
// the template's NinjaOpponentMoves; what this class adds is the cut: a blade passing through
// it takes one random limb off.
#pragma once

#include "game/ninja/NinjaExtension.h"

namespace rb {

class NinjaAI : public NinjaExtension {
 public:
  // Cuts one limb chosen at random among the whole body; nothing when no joint is left.
  void SetBoneFree();
};

}  // namespace rb
