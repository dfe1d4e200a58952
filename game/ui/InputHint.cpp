/*
 * Tells the player how to move with the device last used, and hides the hint while time stands
 * still. Enabling reads the level and applies the look; after that each LateUpdate compares
 * device, mode and pause with the last applied state and touches the labels and the stick only
 * when one differs. Hiding sets alpha to 0, so the starting alphas are recorded once and put back
 * later.
 */
#include "game/ui/InputHint.h"

#include "game/core/SharedPref.h"
#include "game/ui/ControlBindings.h"
#include "platform/Store.h"
#include "platform/TextCase.h"

namespace rb {

namespace {

// The names of one slot's keys for the actions, or "ARROWS" for the four arrow keys.
std::string KeysOf(const std::vector<InputAction>& actions, bool alt) {
  std::vector<Key> keys;
  for (InputAction a : actions) {
    const ActionBinding b = InputBindings::Get(a);
    const Key k = alt ? b.altKey : b.key;
    // One unbound action drops the whole set, so a hint never names only some of the moves.
    if (k == Key::None) return {};
    keys.push_back(k);
  }
  // Matches only in the order For lists the ninja's moves: up, left, down, right.
  if (keys == std::vector<Key>{Key::Up, Key::Left, Key::Down, Key::Right}) return "ARROWS";
  std::string out;
  // Two keys named A and D read "A / D"; four names are parted by spaces alone.
  for (Key k : keys) out += (out.empty() ? "" : actions.size() == 2 ? " / " : " ") + ControlBindings::KeyName(k);
  return out;
}

}  // namespace

InputHint::Look InputHint::For(InputDevice device, GameType mode) {
  const bool ninja = mode == GameType::ninja;
  switch (device) {
    case InputDevice::pointer:
      return {"DRAG TO MOVE", true};
    case InputDevice::gamepad:
      return {ninja ? "LEFT STICK MOVES THE SWORD" : "LEFT STICK TO WALK", false};
    case InputDevice::keys:
      break;
  }
  // The fist fight walks back and forth only; the ninja's hand goes every way.
  const std::vector<InputAction> moves =
      ninja ? std::vector{InputAction::MoveUp, InputAction::MoveLeft, InputAction::MoveDown, InputAction::MoveRight}
            : std::vector{InputAction::MoveLeft, InputAction::MoveRight};
  std::string keys = KeysOf(moves, false);
  const std::string alt = KeysOf(moves, true);
  if (!alt.empty()) keys += (keys.empty() ? "" : " OR ") + alt;
  return {ToUpper(keys + (ninja ? " MOVE THE SWORD" : " TO WALK")), false};
}

void InputHint::OnEnable() {
  // The level does not change during a fight: read once as the fight shows the hint.
  const Store* store = Store::TryGet();
  level_ = store ? store->GetInt(SharedPref::Level, 0) : 0;
  // Makes Apply run even if device, mode and pause are unchanged, since the level read above may
  // differ and is not compared.
  applied_.reset();
  Apply();
}

void InputHint::LateUpdate() { Apply(); }

void InputHint::Fade(std::vector<Opacity>& pictures, bool shown) {
  for (Opacity& o : pictures)
    if (Graphic* g = o.graphic.get()) {
      g->color.a = shown ? o.color : 0.0f;
      if (o.text) o.text->outlineColor.a = shown ? o.outline : 0.0f;
    }
}

void InputHint::Apply() {
  const bool paused = Time::timeScale == 0.0f;
  const Applied now{Input::lastDevice(), mode, paused};
  if (applied_ == now) return;
  applied_ = now;
  const Look look = For(now.device, mode);
  auto take = [](std::vector<Opacity>& out, Graphic& g) {
    auto* t = dynamic_cast<Text*>(&g);
    out.push_back({Ref<Graphic>(&g), t, g.color.a, t ? t->outlineColor.a : 0.0f});
  };
  if (Text* t = label.get()) {
    if (t->text != look.text) t->text = look.text;
    // Taken once, before the first fade: taken after a fade-out it would record 0 and the label
    // could not come back.
    if (labelOpacity_.empty()) take(labelOpacity_, *t);
    Fade(labelOpacity_, !paused);
  }
  if (Text* t = tip.get()) {
    if (tipOpacity_.empty()) take(tipOpacity_, *t);
    Fade(tipOpacity_, !paused && TipShown(mode, level_));
  }
  Joystick* j = stick.get();
  if (!j) return;
  if (stickOpacity_.empty())
    for (Graphic* g : j->gameObject().GetComponentsInChildren<Graphic>(true)) take(stickOpacity_, *g);
  Fade(stickOpacity_, look.stickShown && !paused);
}

}  // namespace rb
