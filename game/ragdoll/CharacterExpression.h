// One authored facial-expression object of a fighter. Nothing in the fist fight switches them.
#pragma once

#include <string>

#include "game/ragdoll/ExpressionNames.h"
#include "platform/Engine.h"

namespace rb {

struct CharacterExpression {
  std::string expressionName;
  ExpressionNames expressionEnum = ExpressionNames::Smiling;
  Ref<GameObject> expression;
};

}  // namespace rb
