// How a struck part reacts: a temporary joint copied from a template, or a bend of the spine.
#pragma once

namespace rb {

enum class ReactionType : int { ComponentReaction = 0, ValueReaction = 1 };

}  // namespace rb
