/*
 * Turns presses on the slot buttons into rebindings and shows the result. Listen opens a wait for
 * one slot and captures input, Update polls for the first key or gamepad button, ControlBindings
 * stores it, and Bound reports what changed. The optional listening_ is the whole state of a wait:
 * setting it goes with taking the input capture, and StopListening clears both together. Labels
 * are read back from InputBindings, so Refresh has to follow a change of binding.
 */
#include "game/ui/ControlsPanel.h"

#include "platform/Input.h"
#include "platform/TextCase.h"

namespace rb {

namespace {

// The label is the child named "Text"; a null button, or one without that child or its Text
// component, is skipped.
void SetLabel(Button* button, const std::string& text) {
  if (!button) return;
  if (Transform* t = button->transform().Find("Text"))
    if (auto* label = t->gameObject().GetComponent<Text>()) label->text = ToUpper(text);
}

std::string SlotText(InputAction action, ControlBindings::Slot slot) {
  const ActionBinding b = InputBindings::Get(action);
  switch (slot) {
    case ControlBindings::Slot::Key:
      return ControlBindings::KeyName(b.key);
    case ControlBindings::Slot::AltKey:
      return ControlBindings::KeyName(b.altKey);
    case ControlBindings::Slot::Button:
      return ControlBindings::ButtonName(b.button);
  }
  return "-";
}

}  // namespace

void ControlsPanel::Start() {
  ControlBindings::Load();
  if (openBtn) openBtn->onClick.AddListener([this] { Open(true); });
  if (closeBtn) closeBtn->onClick.AddListener([this] { Open(false); });
  if (resetBtn) resetBtn->onClick.AddListener([this] { ResetPressed(); });
  for (const Row& row : rows) {
    // Copied so that the listeners hold the action itself and not a reference into rows.
    const InputAction a = row.action;
    if (row.key) row.key->onClick.AddListener([this, a] { Listen(a, ControlBindings::Slot::Key); });
    if (row.altKey) row.altKey->onClick.AddListener([this, a] { Listen(a, ControlBindings::Slot::AltKey); });
    if (row.button) row.button->onClick.AddListener([this, a] { Listen(a, ControlBindings::Slot::Button); });
  }
  Refresh();
}

// A disabled panel gets no Update to end the wait, so the input capture is released here.
void ControlsPanel::OnDisable() { StopListening(); }

void ControlsPanel::Open(bool value) {
  StopListening();
  SetNotice(value ? "Select a key or button, then press the new one" : "");
  Refresh();
  Show(targetPopup, value);
}

void ControlsPanel::Refresh() {
  for (const Row& row : rows) {
    SetLabel(row.key.get(), SlotText(row.action, ControlBindings::Slot::Key));
    SetLabel(row.altKey.get(), SlotText(row.action, ControlBindings::Slot::AltKey));
    SetLabel(row.button.get(), SlotText(row.action, ControlBindings::Slot::Button));
  }
}

void ControlsPanel::ResetPressed() {
  StopListening();
  ControlBindings::ResetToDefaults();
  Refresh();
  SetNotice("Every control is back to its default");
}

// Takes the first row of the action; null when no row has it, which SetLabel accepts.
Button* ControlsPanel::SlotButton(InputAction action, ControlBindings::Slot slot) {
  for (const Row& row : rows)
    if (row.action == action)
      return (slot == ControlBindings::Slot::Key      ? row.key
              : slot == ControlBindings::Slot::AltKey ? row.altKey
                                                      : row.button)
          .get();
  return nullptr;
}

void ControlsPanel::Listen(InputAction action, ControlBindings::Slot slot) {
  StopListening();
  // Unscaled time keeps the limit running while the game is paused: a wait begun at 12.0 s gives
  // up in the first frame after 17.0 s.
  listening_ = Listening{action, slot, Time::unscaledTime + kListenSeconds, false};
  // Keys and buttons come here alone until one is taken, the window's shortcuts too.
  EventSystem::SetInputCapture(true);
  SetLabel(SlotButton(action, slot), "...");
  SetNotice(slot == ControlBindings::Slot::Button ? "Press a gamepad button for " + ControlBindings::ActionName(action)
                                                  : "Press a key for " + ControlBindings::ActionName(action));
}

void ControlsPanel::StopListening() {
  // Without a wait there is no capture of this panel's to release, so callers may call this at any
  // time.
  if (!listening_) return;
  listening_.reset();
  EventSystem::SetInputCapture(false);
  Refresh();
}

void ControlsPanel::Update() {
  if (!listening_) return;
  Listening& l = *listening_;
  if (!l.armed) {  // the frame of the press that started listening
    // The press that chose the slot may still read as down in this frame; without the skipped
    // frame it would cancel the wait or be bound itself.
    l.armed = true;
    return;
  }
  if (Time::unscaledTime > l.until || Input::GetMouseButtonDown(0) || Input::touchCount() > 0) {
    StopListening();
    SetNotice("Nothing changed");
    return;
  }
  // Copied out because l refers into listening_, which StopListening empties before Bound needs
  // the action.
  const InputAction action = l.action;
  if (l.slot == ControlBindings::Slot::Button) {
    for (int b = 0; b < kGamepadButtonCount; ++b) {
      const auto button = static_cast<GamepadButton>(b);
      if (!Input::GetGamepadButtonDown(button)) continue;
      const auto moved = ControlBindings::RebindButton(action, button);
      StopListening();
      Bound(action, moved, ControlBindings::ButtonName(button));
      return;
    }
  } else {
    // Starts at 1, so the key with value 0 can't be bound. If two keys go down in one frame, the
    // lower value wins.
    for (int k = 1; k < kKeyCount; ++k) {
      const auto key = static_cast<Key>(k);
      if (!Input::GetKeyDown(key)) continue;
      const ControlBindings::Slot slot = l.slot;
      const auto moved = ControlBindings::RebindKey(action, slot, key);
      StopListening();
      Bound(action, moved, ControlBindings::KeyName(key));
      return;
    }
  }
}

void ControlsPanel::Bound(InputAction action, const std::vector<ControlBindings::Moved>& moved,
                          const std::string& what) {
  Refresh();
  if (moved.empty()) {
    SetNotice(what + " is " + ControlBindings::ActionName(action) + " now");
    return;
  }
  // The conflict and how it was resolved: the other action took this slot's old one.
  std::string text = what + " was taken from ";
  for (std::size_t i = 0; i < moved.size(); ++i) {
    const ControlBindings::Moved& m = moved[i];
    if (i) text += ", ";
    // SlotText reads the bindings after the swap. If this slot held W and took E from another
    // action, that action is listed with "(now W)".
    text += ControlBindings::ActionName(m.action) + " (now " + SlotText(m.action, m.slot) + ")";
  }
  SetNotice(text);
}

void ControlsPanel::SetNotice(const std::string& text) {
  if (notice) notice->text = ToUpper(text);
}

}  // namespace rb
