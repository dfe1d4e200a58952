// The fight's movement hint and the on-screen stick follow the device the player used last: the
// stick and "DRAG TO MOVE" for the pointer (a mouse or a touch screen), the bound keys for the
// keyboard, the left stick for a gamepad. With keys or a pad the stick is only made invisible:
// it stays where it is and keeps taking the devices' directions (the fighters read it), and a
// press on its place still grabs it, which makes the pointer the device again. While the game
// is paused (its clock stopped, under the pause popup) neither the hint nor the stick shows:
// nothing moves until the player resumes.
//
// On the first fist-fight levels a second line tells how the fight is won: the opponents reach
// less than the player, so a fighter who walks into them loses and one who keeps just out of
// their reach wins, and nothing else in the fight says so.
//
// Ownership: on the hint's own object, which the mode menus show during the fights that have a
// stick; label and stick are scene objects reached through Refs, so a missing one is skipped.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/GameType.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Ui.h"

namespace rb {

class InputHint : public Component {
 public:
  Ref<Text> label;
  Ref<Joystick> stick;
  Ref<Text> tip;  // the fist fight's spacing tip, shown below `kTipLevels`
  // The fight whose moves the hint names (the fist fight walks, the ninja fight moves a hand).
  GameType mode = GameType::ragdoll;

  struct Look {
    std::string text;
    bool stickShown = true;
  };
  // What the hint says and whether the stick shows, from the bindings in force.
  static Look For(InputDevice device, GameType mode);
  static constexpr int kTipLevels = 3;  // stored levels 0-2, the screen's LEVEL 1-3
  static constexpr const char* kTip = "KEEP JUST OUT OF HIS REACH, STEP IN TO HIT";
  // Whether the tip shows in a fight of `mode` at the stored `level`.
  static bool TipShown(GameType mode, int level) { return mode == GameType::ragdoll && level < kTipLevels; }

  void OnEnable() override;
  void LateUpdate() override;

 private:
  void Apply();
  // The label's and the stick's pictures with their authored opacity (of the colour and of the
  // outline), taken the first time they are hidden.
  struct Opacity {
    Ref<Graphic> graphic;
    Text* text;  // the same picture when it is a text, whose outline fades too
    float color, outline;
  };
  void Fade(std::vector<Opacity>& pictures, bool shown);
  std::vector<Opacity> labelOpacity_, stickOpacity_, tipOpacity_;
  int level_ = 0;
  // What the hint was last applied for: nothing is redone until one of them changes (a
  // rebinding is made in the menus or under the pause popup, so leaving either applies it).
  struct Applied {
    InputDevice device;
    GameType mode;
    bool paused;
    bool operator==(const Applied&) const = default;
  };
  std::optional<Applied> applied_;
};

}  // namespace rb
