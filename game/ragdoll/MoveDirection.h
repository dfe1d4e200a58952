// The walking state of a ragdoll fighter: standing, walking forwards or backwards along its facing.
#pragma once

namespace rb {

enum class MoveDirection : int { idle = 0, forward = 1, backward = 2 };

}  // namespace rb
