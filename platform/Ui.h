// The game's UI toolkit: canvases measured in screen pixels, rect transforms, images, texts,
// buttons, a text input field, masks, an on-screen joystick, on-screen markers over world
// objects, and the event system's raycast of a screen point against the UI.
//
// Everything here is a component on a GameObject; the scene owns them all. UI elements live
// under a root object carrying a Canvas. Once per frame, in the input phase (before the physics
// steps), the engine's event system turns that frame's input snapshot into presses, releases,
// clicks, drags and typing, so button listeners run there. Screen coordinates are pixels with
// the origin at the bottom-left corner and y up, as in Input.h.
//
// Layout. A root canvas covers the screen; one canvas unit is `scale()` screen pixels, so an
// authored layout keeps its proportions at any window size. A RectTransform places a rect in
// its parent's rect by anchors (fractions of the parent's rect), a pivot (a fraction of its
// own rect), a size delta (its size minus the anchors' span) and an anchored position (its
// pivot relative to the anchors' reference point). The object's Transform carries the result:
// localPosition is the pivot relative to the parent's pivot, so world positions under a canvas
// are screen pixels, and code may move an element through its Transform (the anchored position
// follows at the next layout). Rotation of UI elements is not supported: rects are axis-aligned.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.h"
#include "platform/Math.h"

namespace rb {

class Graphic;

// An axis-aligned rectangle: its bottom-left corner and its size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  static constexpr Rect MinMax(float xMin, float yMin, float xMax, float yMax) {
    return {xMin, yMin, xMax - xMin, yMax - yMin};
  }
  constexpr bool operator==(const Rect&) const = default;
  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 min() const { return {x, y}; }
  constexpr Vector2 max() const { return {x + width, y + height}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Min edges inside, max edges outside, so two touching rects never both contain a point.
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  constexpr bool empty() const { return width <= 0 || height <= 0; }
  // The overlap of two rects; empty (zero size) when they do not overlap.
  static Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return MinMax(x0, y0, x1, y1);
  }
};

// A list of listeners, run in the order they were added. A listener may add listeners, or
// destroy the object that owns the event, while it runs: the call works on a copy of the list.
// Each listener is kept with its captures in one block of the UI's pool, and so is the copy: a
// level that wires its buttons anew, and each press, take nothing from the heap once the pool
// has blocks of their sizes.
template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;
  template <class F>
  void AddListener(F&& listener) {
    using Fn = std::decay_t<F>;
    static_assert(std::is_invocable_v<Fn&, Args...>, "a listener takes the event's arguments");
    listeners_.push_back(std::allocate_shared<Held<Fn>>(BlockAllocator<Held<Fn>, UiBlockPool>{}, std::forward<F>(listener)));
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }
  void Invoke(Args... args) const {
    const List copy = listeners_;
    for (auto& l : copy) l->Call(args...);
  }

 private:
  struct Entry {
    virtual ~Entry() = default;
    virtual void Call(Args... args) = 0;
  };
  template <class Fn>
  struct Held final : Entry {
    template <class F>
    explicit Held(F&& f) : fn(std::forward<F>(f)) {}
    void Call(Args... args) override {
      if constexpr (std::is_same_v<Fn, Listener> || std::is_pointer_v<Fn>)
        if (!fn) return;  // an empty function added as a listener does nothing
      fn(args...);
    }
    Fn fn;
  };
  using List = std::vector<std::shared_ptr<Entry>, BlockAllocator<std::shared_ptr<Entry>, UiBlockPool>>;
  List listeners_;
};

// Base of the toolkit's own components. The event system delivers pointer hooks to game
// components; it tells them apart from these.
class UiBehaviour : public Component {};

class RectTransform final : public UiBehaviour {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  // Size minus the span of the anchors: with both anchors at one point it is the size itself.
  Vector2 sizeDelta{100.0f, 100.0f};

  Vector2 anchoredPosition();
  void SetAnchoredPosition(Vector2 position);
  // Anchors at one fractional point of the parent (e.g. {1, 1} for the top-right corner),
  // pivot there too, the given size and offset: the usual way to place a fixed-size element.
  void Place(Vector2 anchorAndPivot, Vector2 size, Vector2 offset = {});
  // Anchors at the parent's corners: fills the parent, less `inset` canvas units on each side.
  void Stretch(float inset = 0.0f);

  // The rect in this element's own units, relative to its pivot.
  Rect rect();
  // The rect on screen, in pixels (the element's and its parents' scales applied).
  Rect screenRect();

  // Lays this element out in a parent whose rect (in the parent's units, relative to its
  // pivot) is given; returns the element's own rect. The engine's layout walk calls this.
  Rect LayoutIn(const Rect& parentRect);

 private:
  Rect ParentRect();
  Vector2 anchoredPosition_{};
  Vector2 reference_{};  // the anchors' reference point found by the last layout
  Vector2 written_{};    // the local position the last layout wrote
  bool laidOut_ = false;
};

// A root object's Canvas makes it the screen: its rect covers the whole screen. A Canvas on an
// object that has a parent has no effect (its object lays out as a plain element).
class Canvas final : public UiBehaviour {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
  // ScaleWithScreenSize: the screen size at which one canvas unit is one pixel.
  Vector2 referenceResolution{1280.0f, 720.0f};
  // 0 follows the width, 1 the height; in between blends the two logarithmically.
  float matchWidthOrHeight = 0.5f;
  // ConstantPixelSize: pixels per canvas unit.
  float scaleFactor = 1.0f;
  // Canvases draw in ascending order (ties in scene order); a later canvas covers an earlier.
  int sortingOrder = 0;

  // Screen pixels per canvas unit for the current screen size.
  float scale() const;
  // The screen's size in canvas units.
  Vector2 size() const;
  // Places the canvas object over the screen; returns the canvas rect relative to its centre.
  Rect Refresh();
};

// Something drawn in a rect: an image or a text.
class Graphic : public UiBehaviour {
 public:
  Color color = Color::White();
  // Whether the event system's raycast hits it (a hit graphic also blocks what lies below).
  bool raycastTarget = true;
};

class Image final : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // Name of the picture; empty draws a plain rect in `color`.
  std::string sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  // Where filling starts: 0 left (horizontal), bottom (vertical) or top (radial); 1 the other side.
  int fillOrigin = 0;

  float fillAmount() const { return fillAmount_; }
  // Kept in [0, 1]; a value that is not a number reads as 0.
  void SetFillAmount(float amount);

 private:
  float fillAmount_ = 1.0f;
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

class Text final : public Graphic {
 public:
  std::string text;        // UTF-8
  float fontSize = 24.0f;  // canvas units
  TextAnchor alignment = TextAnchor::MiddleCenter;
  Color outlineColor = Color::Clear();  // drawn behind the glyphs when not clear
};

// Colours a selectable's target graphic is multiplied by in each state.
struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

// An element that takes presses: a button or an input field.
class Selectable : public UiBehaviour {
 public:
  bool interactable() const { return interactable_; }
  void SetInteractable(bool value) { interactable_ = value; }
  // Interactable, enabled and in an active hierarchy: what a press needs to do anything.
  bool IsInteractable() const { return interactable_ && isActiveAndEnabled(); }
  // Held down by a pointer right now (set by the event system).
  bool pressed() const { return pressed_; }
  void SetPressed(bool value) { pressed_ = value; }

  // The graphic tinted by the state; when empty, the first graphic on this object.
  Ref<Graphic> targetGraphic;
  ColorBlock colors;
  Graphic* graphic() const;
  // The tint for the current state.
  Color stateColor() const;

  // Keys and gamepad: a default takes the focus when its screen comes up; a cancel button is
  // what the back action (Esc, the gamepad's east button) presses while it can be reached.
  bool defaultFocus = false;
  bool cancelButton = false;
  // False for a control that must be chosen to take the focus, never handed it because nothing
  // else is on screen: a fight's pause button would turn a stray Enter into a pause.
  bool fallbackFocus = true;

  void OnEnable() override;
  void OnDisable() override { pressed_ = false; }

 private:
  bool interactable_ = true;
  bool pressed_ = false;
};

class Button final : public Selectable {
 public:
  UiEvent<> onClick;
  // What a completed tap does: runs the listeners when the button is interactable.
  void Press();
};

// A single-line text field. A press focuses it; while focused it takes the typed text,
// Backspace removes the last character, Return or a press elsewhere ends the edit.
class InputField final : public Selectable {
 public:
  Ref<Text> textComponent;  // shows the text
  Ref<Text> placeholder;    // shown while the text is empty
  int characterLimit = 0;   // in characters; 0 for none
  // After every change of the text, with the new text.
  UiEvent<const std::string&> onValueChanged;
  // When an edit ends, with the text.
  UiEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Changes the text (cut to the limit) and, when it changed, tells onValueChanged.
  void SetText(std::string value);
  void SetTextWithoutNotify(std::string value);

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // Applies one frame of typing: text to append, then whether Backspace went down.
  void Type(std::string_view typed, bool backspace);

  void Start() override { Refresh(); }
  void OnDisable() override;

 private:
  void Refresh();
  std::string text_;
  bool focused_ = false;
  int notifyDepth_ = 0;
};

// Clips the graphics of its descendants to its object's rect (for drawing and raycasts).
// The object's own graphic is still drawn only while showMaskGraphic is set.
class Mask final : public UiBehaviour {
 public:
  bool showMaskGraphic = true;
};

// An on-screen stick. Its object's rect is the stick's base: a pointer pressed on it drags the
// stick, whose axes are the pointer's offset from the centre over the base's radius, each in
// [-1, 1] and together no longer than 1; releasing returns them to 0. While no pointer holds it,
// the arrow keys, WASD and the gamepad's left stick drive it (unless keyboardFallback is off
// or a text field is being typed into). While enabled it is listed with the UI system of its
// scene, which steers it from the devices.
class Joystick final : public UiBehaviour {
 public:
  enum class AxisOptions { Both, Horizontal, Vertical };
  AxisOptions axisOptions = AxisOptions::Both;
  // Offsets shorter than this (as a fraction of the radius) read as 0.
  float deadZone = 0.0f;
  // How far the handle travels, as a fraction of the base's radius.
  float handleRange = 1.0f;
  Ref<RectTransform> handle;  // moved to show the stick's position; may be empty
  bool keyboardFallback = true;

  float Horizontal() const { return input_.x; }
  float Vertical() const { return input_.y; }
  Vector2 Direction() const { return input_; }
  bool dragging() const { return dragging_; }

  // The event system's calls: a pointer held at a screen point, let go, or the devices' stick.
  void DragTo(Vector2 screenPoint);
  void Release();
  void SetFromDevices(Vector2 value);

  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetInput(Vector2 value);
  Vector2 input_{};
  bool dragging_ = false;
};

// Shows a picture on screen over the world object it is on (a fighter, say). While the object is
// off screen the picture waits at the screen's edge in its direction, turned toward it, unless
// clampToScreen is off. Markers draw under every canvas.
class ScreenMarker final : public UiBehaviour {
 public:
  std::string sprite;
  Color color = Color::White();
  Vector2 size{48.0f, 48.0f};  // pixels
  Vector3 worldOffset{0.0f, 2.0f, 0.0f};
  bool clampToScreen = true;
  // Off: the marker shows only while its object is off screen (a pointer to what is out of view).
  bool showOnScreen = true;
  float edgePadding = 32.0f;  // pixels kept between an edge marker's centre and the screen's edge
};

// ---------------------------------------------------------------------------------------------
// The event system

// What a pointer hook receives. Raw pointers are valid for the duration of the call only.
struct PointerEvent {
  static constexpr int kMousePointerId = -1;
  int pointerId = kMousePointerId;    // the mouse's left button, or a touch's finger id
  Vector2 position;                   // screen pixels
  Vector2 pressPosition;              // where the press began
  GameObject* pressTarget = nullptr;  // the object that took the press
  GameObject* hit = nullptr;          // the topmost graphic's object under the pointer
};

struct RaycastResult {
  GameObject* gameObject = nullptr;  // this call only
  Graphic* graphic = nullptr;
  int depth = 0;  // draw order: larger is drawn later, on top
};

class EventSystem {
 public:
  // Every raycast target under a screen point, the topmost first: active, enabled graphics with
  // raycastTarget set, inside their masks, on root canvases.
  static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
  // The object a press at this point reaches. From the topmost graphic up through its parents:
  // the first object with an enabled button, input field or joystick; failing that, the first
  // with a game component (which then gets the pointer hooks). nullptr when nothing is hit or
  // the topmost graphic is a bare blocker.
  static GameObject* Raycast(Vector2 screenPoint);
  // The mouse, or the first touch while there is one, lies over a raycast target.
  static bool IsPointerOverUI();

  // The focused element (an input field while it is being typed into).
  static GameObject* currentSelectedGameObject();
  static void SetSelectedGameObject(GameObject* selected);

  // Keyboard and gamepad focus: the button the directions move from and Confirm presses. Only
  // elements a pointer could press at their centre take it, so a popup keeps it to itself. The
  // ring shows from the first key or button and hides when the pointer moves.
  static GameObject* focusedGameObject();
  static void SetFocus(GameObject* object);
  static bool focusRingVisible();
  // While on, keys and buttons reach the game alone (a controls panel waiting for the key to
  // bind, a held pose circle): no focus moves, presses, back or pause. The window's shortcuts
  // (fullscreen, screenshot) go to the game too unless `keepShortcuts`.
  static void SetInputCapture(bool on, bool keepShortcuts = false);
};

// ---------------------------------------------------------------------------------------------
// Building UI in code (content builders, tests). Each element gets a RectTransform placed with
// RectTransform::Place at `anchor`, `size` and `offset`.

struct UiFactory {
  static Canvas* CreateCanvas(std::string name, Vector2 referenceResolution = {1280.0f, 720.0f}, int sortingOrder = 0);
  static RectTransform* CreateElement(std::string name, Transform* parent, Vector2 size, Vector2 offset = {},
                                      Vector2 anchor = {0.5f, 0.5f});
  static Image* CreateImage(std::string name, Transform* parent, Vector2 size, Vector2 offset = {},
                            Vector2 anchor = {0.5f, 0.5f}, std::string sprite = {}, Color color = Color::White());
  static Text* CreateText(std::string name, Transform* parent, Vector2 size, std::string text, Vector2 offset = {},
                          Vector2 anchor = {0.5f, 0.5f});
  // A button whose image is its target graphic, with a child label "Text" when `label` is not empty.
  static Button* CreateButton(std::string name, Transform* parent, Vector2 size, Vector2 offset = {},
                              Vector2 anchor = {0.5f, 0.5f}, std::string label = {});
  // A field with a background image and children "Text" and "Placeholder".
  static InputField* CreateInputField(std::string name, Transform* parent, Vector2 size, Vector2 offset = {},
                                      Vector2 anchor = {0.5f, 0.5f}, std::string placeholder = {});
  // A base image with a child "Handle" image of a third of its size.
  static Joystick* CreateJoystick(std::string name, Transform* parent, float diameter, Vector2 offset = {},
                                  Vector2 anchor = {0.5f, 0.5f});
};

}  // namespace rb
