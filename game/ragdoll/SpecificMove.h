// Authored record that pins a fighter to one strike; kept with the templates, read by nothing yet.
#pragma once

#include "game/ragdoll/MoveName.h"

namespace rb {

struct SpecificMove {
  bool onlyThisMove = false;
  MoveName specificMoveName = MoveName::KickLeft;
};

}  // namespace rb
