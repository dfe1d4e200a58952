// The kinds of sword a ninja fighter can show.
#pragma once

namespace rb {

enum class SwordType : int { none = 0, simpleSword = 1 };

}  // namespace rb
