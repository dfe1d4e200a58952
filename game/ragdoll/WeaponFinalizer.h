// Marks the finished weapon object of a gun model; it carries no data and does nothing.
#pragma once

#include "platform/Engine.h"

namespace rb {

class WeaponFinalizer : public Component {};

}  // namespace rb
