// The mode button of the settings drawer: every press moves the game to the next fight mode
// (mixed, fists, pose, ninja, and round again), stores the choice for the next launches and
// rebuilds the level in the new mode. The label shows the mode in play.
//
// Ownership: a component on the button's object; the label is a Ref into the button.
#pragma once

#include <optional>
#include <string_view>

#include "game/core/GameType.h"
#include "platform/Ui.h"

namespace rb {

class GameTypeChoice : public Component {
 public:
  Ref<Button> button;
  Ref<Text> label;

  // The mode after `type` in the drawer's round.
  static GameType Next(GameType type);
  // What the button says for a mode.
  static std::string_view Label(GameType type);
  // The stored choice, if there is a valid one.
  static std::optional<GameType> Stored();

  void Start() override;
  void Choose();

 private:
  void Refresh();
  GameType shown_ = GameType::ragdoll;
};

}  // namespace rb
