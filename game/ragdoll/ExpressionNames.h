// The authored facial expressions a fighter may carry.
#pragma once

namespace rb {

enum class ExpressionNames : int {
  Smiling = 0,
  Angry1 = 1,
  Angry2 = 2,
  Angry3 = 3,
  AboutToCry = 4,
  Grieving = 5,
  Crying = 6
};

}  // namespace rb
