// The toolkit's element behaviours: fill amounts, selectable states, buttons, the input field
// and the joystick.
#include <cmath>

#include "engine/ui/UiSystem.h"
#include "platform/Ui.h"

namespace rb {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int CountCharacters(std::string_view s) {
  int n = 0;
  for (char c : s) n += !IsContinuationByte(c);
  return n;
}

// Keeps the first `limit` UTF-8 characters.
void CutToCharacters(std::string& s, int limit) {
  if (limit <= 0) return;
  int n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsContinuationByte(s[i])) continue;
    // n counts the characters kept so far, so i is the first byte of the one too many and the cut
    // never splits a character: "aéb" with limit 2 is cut at byte 3, leaving "aé".
    if (n == limit) {
      s.resize(i);
      return;
    }
    ++n;
  }
}

// Strips bytes from the end up to and including the first that is not a continuation byte, so a
// multi-byte character goes whole.
void PopCharacter(std::string& s) {
  while (!s.empty()) {
    const char c = s.back();
    s.pop_back();
    if (!IsContinuationByte(c)) return;
  }
}

}  // namespace

// NaN counts as empty, so fillAmount_ stays within 0 to 1.
void Image::SetFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.0f : Mathf::Clamp01(amount); }

// An explicit target wins over a Graphic on the same object. The result may be null, which
// BuildUiDrawList checks for before it records a tint.
Graphic* Selectable::graphic() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return GetComponent<Graphic>();
}

Color Selectable::stateColor() const {
  if (!IsInteractable()) return colors.disabledColor;
  return pressed_ ? colors.pressedColor : colors.normalColor;
}

void Button::Press() {
  if (IsInteractable()) onClick.Invoke();
}

// ---------------------------------------------------------------------------------------------
// InputField

void InputField::SetTextWithoutNotify(std::string value) {
  CutToCharacters(value, characterLimit);
  text_ = std::move(value);
  Refresh();
}

void InputField::SetText(std::string value) {
  CutToCharacters(value, characterLimit);
  // Compared after the cut, so typing past the limit, which leaves the same text, notifies nobody.
  if (value == text_) return;
  text_ = std::move(value);
  Refresh();
  // A listener that changes the text again is told again; one that never settles is cut off.
  if (notifyDepth_ >= 8) {
    // By now the new text is stored and shown; only the notification is dropped.
    Log::Error("InputField: onValueChanged keeps changing the text of " + gameObject().name + "; stopped.");
    return;
  }
  ++notifyDepth_;
  const std::string copy = text_;  // a listener may change text_ while holding its argument
  onValueChanged.Invoke(copy);
  --notifyDepth_;
}

void InputField::Refresh() {
  if (Text* t = textComponent.get()) t->text = text_;
  if (Text* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
  if (!IsInteractable() || focused_) return;
  focused_ = true;
  EventSystem::SetSelectedGameObject(&gameObject());
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before onEndEdit runs, so a listener that calls back into this method returns at the
  // check above instead of ending the edit twice.
  focused_ = false;
  // Another object may hold the selection by now, and must keep it.
  if (EventSystem::currentSelectedGameObject() == &gameObject()) EventSystem::SetSelectedGameObject(nullptr);
  const std::string copy = text_;
  onEndEdit.Invoke(copy);
}

// Backspace applies before the typed text: "cat" with a backspace and "b" becomes "cab".
void InputField::Type(std::string_view typed, bool backspace) {
  if (!focused_) return;
  if (backspace && !text_.empty()) {
    std::string shorter = text_;
    PopCharacter(shorter);
    SetText(std::move(shorter));
  }
  // One change per character, as a player typing would make.
  std::size_t i = 0;
  // focused_ is checked again for each character because an onValueChanged listener may end the
  // edit; the remaining characters are then dropped.
  while (i < typed.size() && focused_) {
    std::size_t end = i + 1;
    while (end < typed.size() && IsContinuationByte(typed[end])) ++end;
    if (characterLimit > 0 && CountCharacters(text_) >= characterLimit) break;
    SetText(text_ + std::string(typed.substr(i, end - i)));
    i = end;
  }
}

// Drops the focus without raising onEndEdit, unlike DeactivateInputField.
void InputField::OnDisable() {
  Selectable::OnDisable();
  focused_ = false;
  if (EventSystem::currentSelectedGameObject() == &gameObject()) EventSystem::SetSelectedGameObject(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Joystick

void Joystick::SetInput(Vector2 value) {
  if (axisOptions == AxisOptions::Horizontal) value.y = 0.0f;
  if (axisOptions == AxisOptions::Vertical) value.x = 0.0f;
  // NaN would fail both comparisons below and reach input_. The axis filter runs first, so NaN on
  // an ignored axis does no harm.
  if (std::isnan(value.x) || std::isnan(value.y)) value = {};
  // Below the dead zone the input is zero, and beyond length 1 it keeps only its direction: (3, 4)
  // has length 5 and becomes (0.6, 0.8). Lengths in between pass unscaled.
  const float m = value.Magnitude();
  if (m < deadZone || m < 1e-6f)
    value = {};
  else if (m > 1.0f)
    value = value / m;
  input_ = value;
  if (RectTransform* h = handle.get()) {
    RectTransform* base = GetComponent<RectTransform>();
    // The shorter side sets the travel: a 200 by 160 base gives radius 80, so input (0.5, 0) with
    // handleRange 1 moves the handle 40.
    const float radius = base ? std::min(base->rect().width, base->rect().height) * 0.5f : 0.0f;
    h->SetAnchoredPosition(input_ * (radius * handleRange));
  }
}

void Joystick::DragTo(Vector2 screenPoint) {
  RectTransform* base = GetComponent<RectTransform>();
  dragging_ = true;
  if (!base) {
    SetInput({});
    return;
  }
  const Rect r = base->screenRect();
  const float radius = std::min(r.width, r.height) * 0.5f;
  // An empty rect gives zero input instead of a division by zero.
  SetInput(radius > 0.0f ? (screenPoint - r.center()) / radius : Vector2{});
}

void Joystick::Release() {
  dragging_ = false;
  SetInput({});
}

// A drag in progress outranks the devices until Release clears dragging_.
void Joystick::SetFromDevices(Vector2 value) {
  if (!dragging_) SetInput(value);
}

void Joystick::OnEnable() {
  if (UiSystem* ui = UiSystem::Find(gameObject().scene())) ui->AddJoystick(*this);
}

void Joystick::OnDisable() {
  if (UiSystem* ui = UiSystem::Find(gameObject().scene())) ui->RemoveJoystick(*this);
  // Without this, a joystick disabled in mid-drag would keep its last input and go on ignoring
  // SetFromDevices.
  Release();
}

}  // namespace rb
