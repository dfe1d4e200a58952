// The controls panel of the settings drawer: one row per action with its two keys and its
// gamepad button, each a button. Pressing one waits for the next key (or gamepad button) and
// binds it there; what that took from another action is told on the notice line. "Reset to
// defaults" puts every binding back. The stored bindings come into force when the panel starts,
// which is at the start of the game (the panel stands on the canvas; its popup is what shows).
//
// Ownership: on the canvas for the whole run; popup, rows and labels are scene objects reached
// through Refs, so a missing one is skipped.
#pragma once

#include <optional>
#include <vector>

#include "game/ui/ControlBindings.h"
#include "platform/Engine.h"
#include "platform/Ui.h"

namespace rb {

class ControlsPanel : public Component {
 public:
  struct Row {
    InputAction action = InputAction::Confirm;
    Ref<Button> key;
    Ref<Button> altKey;
    Ref<Button> button;
  };

  Ref<GameObject> targetPopup;
  Ref<Button> openBtn;
  Ref<Button> closeBtn;
  Ref<Button> resetBtn;
  Ref<Text> notice;
  std::vector<Row> rows;

  // How long a slot waits for its key before it gives up.
  static constexpr float kListenSeconds = 5.0f;

  void Start() override;
  void Update() override;
  void OnDisable() override;

  void Open(bool value);
  // The slot waits for the next key or gamepad button.
  void Listen(InputAction action, ControlBindings::Slot slot);
  bool listening() const { return listening_.has_value(); }
  // Every row's labels from the bindings in force.
  void Refresh();
  void ResetPressed();

 private:
  struct Listening {
    InputAction action;
    ControlBindings::Slot slot;
    double until = 0.0;
    bool armed = false;  // the press that started it is over
  };
  void StopListening();
  void Bound(InputAction action, const std::vector<ControlBindings::Moved>& moved, const std::string& what);
  void SetNotice(const std::string& text);
  Button* SlotButton(InputAction action, ControlBindings::Slot slot);

  std::optional<Listening> listening_;
};

}  // namespace rb
