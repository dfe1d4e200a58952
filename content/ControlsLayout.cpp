/*
 * Builds the controls popup in code and sets which buttons of the game's screens take the focus.
 * Build adds a ControlsPanel to the canvas, puts its opening button in the drawer, lays out the
 * window with one row per input action, and stores the widgets in the panel's fields. MarkFocus
 * works on buttons that already exist, so it has to run after the screens held by the UiHandler
 * have been filled in.
 */
#include "content/ControlsLayout.h"

#include <string>
#include <utility>

#include "content/UiKit.h"
#include "game/posefight/PadPoseControl.h"
#include "game/ui/ControlBindings.h"
#include "game/ui/ControlsPanel.h"
#include "game/ui/UiHandler.h"
#include "platform/TextCase.h"
#include "platform/Ui.h"

namespace rb {

namespace {

using uikit::kBlue;
using uikit::kBottom;
using uikit::kCentre;
using uikit::kDim;
using uikit::kOrange;
using uikit::kRed;
using uikit::kTop;
using uikit::kWindow;
using uikit::Label;

const Color kSlot{0.3f, 0.34f, 0.46f, 1.0f};

// The step from one row to the next. Rows are made 6 lower and their buttons 8 lower, so 36 gives
// rows of 30 and buttons of 28 with a gap between them.
constexpr float kRowHeight = 36.0f;
constexpr float kSlotWidth = 190.0f;

// The panel's buttons: a rounded face with a white label of the given size.
Button* FaceButton(std::string name, Transform* parent, Vector2 size, Vector2 offset, Vector2 anchor, std::string label,
                   Color color, float fontSize) {
  return uikit::MakeButton(std::move(name), parent, size, offset, anchor, std::move(label), color, "Button", fontSize);
}

}  // namespace

ControlsPanel* ControlsLayout::Build(Transform& canvas, Transform& drawer) {
  auto* panel = canvas.gameObject().AddComponent<ControlsPanel>();
  // Beside the picture-quality button under the drawer (the privacy button's label takes the
  // place left of it), unrolling with the drawer.
  panel->openBtn = FaceButton("controlsBtn", &drawer, {100, 60}, {-120, -80}, kBottom, "KEYS", kBlue, 26.0f);

  Image* layer = UiFactory::CreateImage("controlsPopup", &canvas, {}, {}, kCentre, {}, kDim);
  layer->GetComponent<RectTransform>()->Stretch();
  Image* window = UiFactory::CreateImage("Window", &layer->transform(), {1000, 660}, {}, kCentre, "Panel", kWindow);
  Transform* w = &window->transform();
  panel->targetPopup = &layer->gameObject();

  Label("Title", w, {900, 60}, "CONTROLS", {0, -14}, kTop, 40.0f);
  const float top = -84.0f;
  // The three button columns are 210 apart and 190 wide, which leaves 20 between neighbours.
  // Headers hang from the window and buttons from their row, yet both use these offsets, because
  // each row is placed at x 0 of the window.
  const float xLabel = -300.0f, xKey = -60.0f, xAlt = 150.0f, xPad = 360.0f;
  Label("ActionHeader", w, {260, 32}, "ACTION", {xLabel, top}, kTop, 20.0f);
  Label("KeyHeader", w, {kSlotWidth, 32}, "KEY", {xKey, top}, kTop, 20.0f);
  Label("AltKeyHeader", w, {kSlotWidth, 32}, "OTHER KEY", {xAlt, top}, kTop, 20.0f);
  Label("PadHeader", w, {kSlotWidth, 32}, "GAMEPAD", {xPad, top}, kTop, 20.0f);
  // Rows start at -84 - 38 = -122 and go on at -158, -194 and so forth. The window's height is
  // fixed, so each added action brings the last row 36 closer to the notes at the bottom.
  float y = top - 38.0f;
  for (InputAction a : ControlBindings::Actions()) {
    const std::string id = std::to_string(static_cast<int>(a));
    RectTransform* row = UiFactory::CreateElement("Row" + id, w, {960, kRowHeight - 6}, {0, y}, kTop);
    Label("Action", &row->transform(), {260, kRowHeight - 6}, ToUpper(ControlBindings::ActionName(a)), {xLabel, 0},
          kCentre, 22.0f, Color::White(), TextAnchor::MiddleLeft);
    ControlsPanel::Row r;
    r.action = a;
    r.key = FaceButton("key", &row->transform(), {kSlotWidth, kRowHeight - 8}, {xKey, 0}, kCentre, "-", kSlot, 20.0f);
    r.altKey =
        FaceButton("altKey", &row->transform(), {kSlotWidth, kRowHeight - 8}, {xAlt, 0}, kCentre, "-", kSlot, 20.0f);
    r.button =
        FaceButton("button", &row->transform(), {kSlotWidth, kRowHeight - 8}, {xPad, 0}, kCentre, "-", kSlot, 20.0f);
    // Has to come before the push_back: `rows` is empty only for the first action, so exactly one
    // key button takes the default focus.
    if (panel->rows.empty()) r.key->defaultFocus = true;
    panel->rows.push_back(r);
    y -= kRowHeight;
  }
  // What the moves do differs between the fights: said once here, under the rows.
  const char* moves[] = {"FIST FIGHT: MOVE RIGHT WALKS AT THE OPPONENT, MOVE LEFT BACKS AWAY; UP AND DOWN DO NOTHING",
                         "NINJA FIGHT: ALL FOUR MOVES STEER THE SWORD HAND",
                         "POSE FIGHT: TAB OR A SHOULDER BUTTON PICKS A CIRCLE, CONFIRM GRABS IT, THE MOVES DRAG IT"};
  // Counted up from the window's bottom: the lines sit at 189, 167 and 145, above the notice at
  // 100 and the two buttons at 22.
  for (int i = 0; i < 3; ++i)
    Label("moves" + std::to_string(i), w, {940, 22}, moves[i], {0, 189.0f - 22.0f * static_cast<float>(i)}, kBottom,
          17.0f, Color{0.85f, 0.88f, 0.95f, 1.0f});
  panel->notice = Label("notice", w, {940, 36}, "", {0, 100}, kBottom, 20.0f);
  panel->notice->color = Color{1.0f, 0.84f, 0.3f, 1.0f};
  panel->resetBtn = FaceButton("resetBtn", w, {300, 64}, {-200, 22}, kBottom, "RESET TO DEFAULTS", kOrange, 22.0f);
  panel->closeBtn = FaceButton("closeBtn", w, {200, 64}, {250, 22}, kBottom, "CLOSE", kRed, 26.0f);
  panel->closeBtn->cancelButton = true;
  // The popup starts hidden, by switching off the layer its window and widgets hang from.
  layer->gameObject().SetActive(false);
  return panel;
}

// Buttons that are not set are skipped. Calling this again is harmless: the same flags are
// written, and PadPoseControl is added only if there is none yet.
void ControlsLayout::MarkFocus(UiHandler& ui) {
  // Writes both flags each time, so a button marked here loses whatever it had before.
  auto mark = [](const Ref<Button>& b, bool isDefault, bool isCancel) {
    if (Button* button = b.get()) {
      button->defaultFocus = isDefault;
      button->cancelButton = isCancel;
    }
  };
  for (const Ref<Button>* fightControl : {&ui.mainUiPanel.pause, &ui.mainUiPanel.replay})
    if (Button* button = fightControl->get()) button->fallbackFocus = false;
  mark(ui.mainUiPanel.playBtn, true, false);
  mark(ui.mainUiPanel.playBtnAngleFight, true, false);
  mark(ui.mainUiPanel.playBtnNinjaFight, true, false);
  // Where one button is both the default and the way out, it gets both flags; watchAdsPanel splits
  // them between `watchAds` and `closeBtn`.
  mark(ui.pause.closeBtn, true, true);
  mark(ui.rateUsPanel.closeBtn, true, true);
  mark(ui.watchAdsPanel.watchAds, true, false);
  mark(ui.watchAdsPanel.closeBtn, false, true);
  mark(ui.winPopup.continueBtn, true, false);
  mark(ui.losePopup.continueBtn, true, false);
  mark(ui.noAdsPopup.okBtn, true, true);
  mark(ui.quitPopup.noBtn, true, true);
  mark(ui.skinAndStore.closeBtn, true, true);
  mark(ui.upgradesPopup.closeBtn, true, true);
  mark(ui.general.privacyOK, true, false);
  mark(ui.general.adNotAvailableClsBtn, true, true);
  mark(ui.general.startKavroFight, true, false);
  mark(ui.angleFightWeaponSelector.simpleWeapon, true, false);

  // The pose fight's circles (buttons from their template on) are grabbed by keys and gamepad.
  if (!ui.GetComponent<PadPoseControl>()) ui.gameObject().AddComponent<PadPoseControl>();
}

}  // namespace rb
