// The kinds of gun a ragdoll fighter can pick up. A pick-up in the arena names one, and the
// fighter shows its own gun object of that kind.
#pragma once

namespace rb {

enum class GunType : int { none = 0, GrenadeLauncher = 1, Pistol = 2, ARA1 = 3 };

}  // namespace rb
