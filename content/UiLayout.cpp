#include "content/UiLayout.h"

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <utility>

#include "content/AssetPaths.h"
#include "content/ControlsLayout.h"
#include "content/ShopPrices.h"
#include "content/UiAnimations.h"
#include "content/UiKit.h"
#include "game/posefight/ScreenGoFollow.h"
#include "game/shop/CharacterBuyConfig.h"
#include "game/shop/UpgradeButtonLook.h"
#include "game/shop/UpgradeHandler.h"
#include "game/ui/CoinMultiplier.h"
#include "game/ui/CoinsUpdater.h"
#include "game/ui/DisabledReason.h"
#include "game/ui/GameTypeChoice.h"
#include "game/ui/InputHint.h"
#include "game/ui/LoadingTextChanger.h"
#include "game/ui/QualityButton.h"
#include "game/ui/ScreenNotice.h"
#include "game/ui/UiHandler.h"
#include "game/ui/WinCoinHandler.h"
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/Ui.h"

namespace rb {

namespace {

using uikit::kBlue;
using uikit::kBottom;
using uikit::kBottomLeft;
using uikit::kBottomRight;
using uikit::kCentre;
using uikit::kDim;
using uikit::kGold;
using uikit::kGreen;
using uikit::kGrey;
using uikit::kLeft;
using uikit::kOrange;
using uikit::kRed;
using uikit::kRight;
using uikit::kTop;
using uikit::kTopLeft;
using uikit::kTopRight;
using uikit::kWindow;
using uikit::Label;
using uikit::MakeButton;

constexpr float kMargin = 20.0f;
constexpr float kIcon = 100.0f;

Transform* T(Component* c) { return &c->transform(); }

// A square button with a picture above a short label: the picture is a child image (so the
// label keeps the bottom strip to itself).
Button* PictureButton(std::string name, Transform* parent, Vector2 size, Vector2 offset, Vector2 anchor,
                      std::string label, Color color, const std::string& picture) {
  Button* b = MakeButton(std::move(name), parent, size, offset, anchor, std::move(label), color);
  const float side = size.y * 0.52f;
  Image* icon =
      UiFactory::CreateImage("Icon", T(b), {side, side}, {0, -size.y * 0.1f}, kTop, picture + "Icon", Color::White());
  icon->raycastTarget = false;
  if (Transform* text = b->transform().Find("Text")) {
    auto* rt = text->gameObject().GetComponent<RectTransform>();
    rt->Place(kBottom, {size.x, size.y * 0.34f}, {0, size.y * 0.03f});
    if (auto* t = text->gameObject().GetComponent<Text>()) {
      t->fontSize = size.y * 0.18f;
      t->outlineColor = Color{0.0f, 0.0f, 0.0f, 0.3f};  // keeps white letters readable on a gold face
    }
  }
  return b;
}

// A full-screen dimmed layer that takes every tap (so nothing below is reached) with a window
// in the middle; returns the window. The layer is the popup's object.
Transform* Popup(std::string name, Transform* parent, Vector2 windowSize, GameObject** layerOut) {
  Image* layer = UiFactory::CreateImage(std::move(name), parent, {}, {}, kCentre, {}, kDim);
  layer->GetComponent<RectTransform>()->Stretch();
  Image* window = UiFactory::CreateImage("Window", T(layer), windowSize, {}, kCentre, "Panel", kWindow);
  *layerOut = &layer->gameObject();
  return T(window);
}

void Hide(GameObject* g) { g->SetActive(false); }
template <class C>
void Hide(C* c) {
  c->gameObject().SetActive(false);
}

// What an icon button does, in words: beside it (to its left, right-aligned) or below it.
void CaptionLeft(Button* b, std::string text) {
  Text* t = Label("Caption", T(b), {170, 40}, std::move(text), {-180, 0}, kLeft, 22.0f);
  t->alignment = TextAnchor::MiddleRight;
  t->outlineColor = Color{0.0f, 0.0f, 0.0f, 0.6f};
}
void CaptionBelow(Button* b, std::string text) {
  // No wider than the gap to the screen's edge beside a corner button.
  Text* t = Label("Caption", T(b), {120, 30}, std::move(text), {0, -34}, kBottom, 20.0f);
  t->outlineColor = Color{0.0f, 0.0f, 0.0f, 0.6f};
}

// Why a button is dimmed, shown under it while it is (DisabledReason).
void ReasonBelow(Button* b, std::string text, float gap) {
  Text* t = Label("Reason", T(b), {360, 30}, std::move(text), {0, -gap}, kBottom, 22.0f, kGold);
  auto* reason = b->gameObject().AddComponent<DisabledReason>();
  reason->target = b;
  reason->reason = &t->gameObject();
  Hide(t);
}

// ---------------------------------------------------------------------------------------------

// Tiles of the shop: one per fighter of the roster.
constexpr std::size_t kFighters = ShopPrices::kFighters;

// A coin before the price on a button: the coin at the left edge, the price beside it.
void AddCoin(Button* button, Text* price, float side) {
  if (!button || !price) return;
  const Vector2 size = button->GetComponent<RectTransform>()->sizeDelta;
  UiFactory::CreateImage("Coin", T(button), {side, side}, {6, 0}, kLeft, "Coin", kGold)->raycastTarget = false;
  price->GetComponent<RectTransform>()->Place(kRight, {size.x - side - 10, size.y}, {-2, 0});
  price->fontSize = std::min(price->fontSize, 22.0f);
}

// A coin before a price label standing alone: the label moves right by half the coin.
void AddCoin(Text* price, float side) {
  auto* rt = price->GetComponent<RectTransform>();
  rt->SetAnchoredPosition(rt->anchoredPosition() + Vector2{side * 0.5f + 2, 0});
  UiFactory::CreateImage("Coin", T(price), {side, side}, {-side - 8, 0}, kCentre, "Coin", kGold)->raycastTarget = false;
}

// The three upgrade buttons of a panel, side by side, 120 apart.
std::array<Button*, 3> UpgradeButtons(Transform* panel, const std::string& suffix) {
  return {
      PictureButton("healthUpgradeBtn" + suffix, panel, {110, 110}, {-120, 0}, kCentre, "HEALTH", kRed, "Health"),
      PictureButton("damageUpgradeBtn" + suffix, panel, {110, 110}, {0, 0}, kCentre, "DAMAGE", kOrange, "Damage"),
      PictureButton("earningUpgradeBtn" + suffix, panel, {110, 110}, {120, 0}, kCentre, "EARNING", kGold, "Earning")};
}

// Level and price labels above each upgrade button (health, damage, earning), and the panel's
// handler; each button passes its own item.
void BuildUpgrades(GameObject& panel, const std::array<Button*, 3>& buttons) {
  auto* handler = panel.AddComponent<UpgradeHandler>();
  const std::array<std::pair<Button*, UpgradeItemType>, 3> items{{{buttons[0], UpgradeItemType::health},
                                                                  {buttons[1], UpgradeItemType::damage},
                                                                  {buttons[2], UpgradeItemType::earning}}};
  for (const auto& [button, type] : items) {
    auto* info = button->gameObject().AddComponent<UpgradeItemInfo>();
    info->upgradeII.itemType = type;
    info->upgradeII.levelTxt = Label("levelTxt", T(button), {110, 24}, "LEVEL 1", {0, 46}, kTop, 18.0f);
    info->upgradeII.priceTxt = Label("priceTxt", T(button), {110, 26}, "", {0, 22}, kTop, 22.0f, kGold);
    AddCoin(info->upgradeII.priceTxt.get(), 22.0f);
    handler->upgradeIIs.push_back(info);
    auto* look = button->gameObject().AddComponent<UpgradeButtonLook>();
    look->item = info;
    look->face = button->GetComponent<Image>();
    Ref<UpgradeHandler> h = handler;
    Ref<UpgradeItemInfo> item = info;
    button->onClick.AddListener([h, item] {
      if (h && item) h->UpgradeItem(item.get());
    });
  }
}

// One shop entry per fighter in the popup's entry row. The tile's picture is the fighter itself
// ("Portrait", a view the shop stand's camera fills); the in-use fighter's gold frame (chImg,
// drawn only while its mask shows its graphic) stands behind it, and a locked fighter is seen
// dimmed through the lock overlay.
void BuildShopEntries(UiHandler& ui, Transform* row, const std::vector<int>& prices) {
  constexpr float kWidth = 94.0f;
  const float left = -kWidth * (static_cast<float>(prices.size()) - 1.0f) / 2.0f;
  for (std::size_t i = 0; i < prices.size(); ++i) {
    const int index = static_cast<int>(i);
    RectTransform* root = UiFactory::CreateElement("Entry" + std::to_string(index), row, {kWidth - 6, 340},
                                                   {left + kWidth * static_cast<float>(index), 0}, kCentre);
    // Configured while inactive, so its first set-up already sees its own index.
    root->gameObject().SetActive(false);
    auto* entry = root->gameObject().AddComponent<CharacterBuyConfig>();
    ItemConfig& c = entry->itemConfig;
    c.index = index;
    c.price = prices[i];
    // Under everything else: a press anywhere on the tile reaches the entry, which turns its
    // fighter on the preview stand.
    UiFactory::CreateImage("Hit", T(root), {kWidth - 6, 340}, {}, kCentre, {}, Color::Clear());
    Image* frame = UiFactory::CreateImage("chImg", T(root), {88, 158}, {0, -6}, kTop, "Panel", kGold);
    frame->raycastTarget = false;
    frame->gameObject().AddComponent<Mask>();
    c.chImg = &frame->gameObject();
    Image* portrait =
        UiFactory::CreateImage("Portrait", T(root), {80, 150}, {0, -10}, kTop, "PoseRender", Color::Clear());
    portrait->raycastTarget = false;
    portrait->gameObject().AddComponent<CameraView>();
    Image* locked =
        UiFactory::CreateImage("lockedImg", T(root), {80, 150}, {0, -10}, kTop, {}, Color{0.05f, 0.06f, 0.1f, 0.6f});
    locked->raycastTarget = false;
    Label("Text", T(locked), {80, 30}, "LOCKED", {0, 12}, kBottom, 17.0f);
    c.lockedImg = &locked->gameObject();
    // In the button slot: the fighter in use has no button there.
    c.inUseMark = &Label("InUse", T(root), {86, 56}, "IN USE", {0, 64}, kBottom, 20.0f, kGold)->gameObject();
    c.buyBtn = MakeButton("buyBtn", T(root), {86, 56}, {0, 64}, kBottom, std::to_string(c.price), kGold);
    // Authored hidden: a locked fighter's refresh shows it, an unlocked one's never touches it,
    // so a fighter unlocked in an earlier run shows its use button alone.
    Hide(c.buyBtn.get());
    if (Transform* text = c.buyBtn->transform().Find("Text")) c.priceTxt = text->gameObject().GetComponent<Text>();
    AddCoin(c.buyBtn.get(), c.priceTxt.get(), 20.0f);
    c.priceTxt->fontSize = 20.0f;  // four digits beside the coin in a tile's narrow button
    c.useBtn = MakeButton("useBtn", T(root), {86, 56}, {0, 64}, kBottom, "USE", kGreen);
    c.watchAd = MakeButton("watchAd", T(root), {86, 56}, {0, 64}, kBottom, "AD", kBlue);
    c.adCount = Label("adCount", T(root), {86, 30}, "0/2", {0, 26}, kBottom, 20.0f);
    ui.characterBuyConfigs.push_back(entry);
    root->gameObject().SetActive(true);
  }
}

void BuildMainMenu(UiHandler& ui, Transform* canvas) {
  UiBaseClass::MainUi& m = ui.mainUiPanel;
  RectTransform* panel = UiFactory::CreateElement("MainUi", canvas, {});
  panel->Stretch();
  Transform* root = T(panel);
  m.targetPanel = &panel->gameObject();

  m.lvlnumber = Label("lvlnumber", root, {360, 64}, "LEVEL 1", {0, -kMargin}, kTop, 44.0f);

  // Settings: the toggle on top, the drawer of sound and privacy buttons unrolling below it.
  // The controls button (ControlsLayout) stands beside the quality button under the drawer.
  RectTransform* settings =
      UiFactory::CreateElement("SettingPanel", root, {kIcon, 3 * kIcon + 40}, {-kMargin, -kMargin}, kTopRight);
  m.setting = MakeButton("setting", T(settings), {kIcon, kIcon}, {}, kTop, {}, kGrey, "Settings");
  RectTransform* drawer =
      UiFactory::CreateElement("Drawer", T(settings), {kIcon, 2 * kIcon + 20}, {0, -kIcon - 20}, kTop);
  m.soundBtn = MakeButton("soundBtn", T(drawer), {kIcon, kIcon}, {}, kTop, {}, kBlue, "SoundOn");
  m.policyBtn = MakeButton("policyBtn", T(drawer), {kIcon, kIcon}, {}, kBottom, {}, kBlue, "Privacy");
  // The fight mode, beside the sound button: each press moves to the next mode and rebuilds the
  // level in it.
  Button* mode = MakeButton("modeBtn", T(drawer), {kIcon, kIcon}, {-kIcon - 20, 0}, kTop, "NINJA", kOrange);
  Label("Caption", T(mode), {kIcon, 24}, "MODE", {0, -8}, kTop, 18.0f);
  auto* choice = mode->gameObject().AddComponent<GameTypeChoice>();
  choice->button = mode;
  if (Transform* text = mode->transform().Find("Text")) {
    choice->label = text->gameObject().GetComponent<Text>();
    choice->label->fontSize = 22.0f;
  }
  // The picture's quality, under the drawer's last button; it minds itself (QualityButton).
  MakeButton("qualityBtn", T(drawer), {kIcon, 60}, {0, -80}, kBottom, QualityButton::kFastLabel, kBlue)
      ->gameObject()
      .AddComponent<QualityButton>();
  CaptionLeft(m.setting.get(), "SETTINGS");
  // The mode button stands left of the sound button: its word goes in the gap below it.
  Label("Caption", T(m.soundBtn.get()), {kIcon, 20}, "SOUND", {0, -20}, kBottom, 16.0f)->outlineColor =
      Color{0.0f, 0.0f, 0.0f, 0.6f};
  CaptionLeft(m.policyBtn.get(), "PRIVACY");
  Hide(drawer);
  Animator* settingAnim = settings->gameObject().AddComponent<Animator>();
  // The drawer stays as the player left it while the menu is hidden during a fight.
  settingAnim->keepAnimatorStateOnDisable = true;
  settingAnim->SetController(UiAnimations::Setting());
  m.settingAnim = settingAnim;
  m.isOpen = true;  // the next press opens

  // Left column (the right edge is the settings drawer's): rate, fighters, hair, coins for an advert.
  m.rateUsBtn = PictureButton("rateUsBtn", root, {kIcon, kIcon}, {kMargin, 170}, kLeft, "RATE", kOrange, "Star");
  m.skinBtn = PictureButton("skinBtn", root, {kIcon, kIcon}, {kMargin, 55}, kLeft, "SKIN", kBlue, "Shirt");
  // The mode menus show and hide the skin button but never this one: it hangs below the skin
  // button as its child, so it comes and goes with the menu instead of staying up in a fight.
  m.hairBtn =
      PictureButton("hairBtn", T(m.skinBtn.get()), {kIcon, kIcon}, {0, -kIcon - 15}, kBottom, "HAIR", kBlue, "Hair");
  Hide(m.hairBtn.get());  // no hair styles of their own: fighters come whole (see the shop)
  m.watchAds = PictureButton("watchAds", root, {kIcon, kIcon}, {kMargin, -175}, kLeft, "+100", kGreen, "Video");

  // Bottom centre: the name, then the play button of each mode in the same place.
  InputField* name = UiFactory::CreateInputField("enterYourName", root, {360, 64}, {0, 200}, kBottom, "PLAYER");
  name->characterLimit = 14;
  if (auto* field = name->GetComponent<Image>()) {
    field->sprite = "Field";
    field->color = Color{0.96f, 0.96f, 0.98f, 1.0f};
  }
  for (Text* t : name->gameObject().GetComponentsInChildren<Text>(true)) t->fontSize = 30.0f;
  m.enterYourName = name;
  m.playBtn = MakeButton("playBtn", root, {320, 110}, {0, 60}, kBottom, "PLAY", kGreen, "Play");
  m.playBtnAngleFight = MakeButton("playBtnAngleFight", root, {320, 110}, {0, 60}, kBottom, "PLAY", kGreen, "Play");
  m.playBtnNinjaFight = MakeButton("playBtnNinjaFight", root, {320, 110}, {0, 60}, kBottom, "PLAY", kGreen, "Play");
  Hide(m.playBtnAngleFight.get());
  Hide(m.playBtnNinjaFight.get());

  // Bottom right: the upgrade panel and its tutorial hint above it.
  RectTransform* upgrades = UiFactory::CreateElement("upgradeP", root, {360, 130}, {-kMargin, kMargin}, kBottomRight);
  const std::array<Button*, 3> upgradeButtons = UpgradeButtons(T(upgrades), "");
  m.healthUpgradeBtn = upgradeButtons[0];
  m.damageUpgradeBtn = upgradeButtons[1];
  m.earningUpgradeBtn = upgradeButtons[2];
  // Its foot stands just above the level labels of the buttons (whose tops are 101 above the
  // panel's middle), so neither the words nor the arrow cover a price; the words above the arrow.
  RectTransform* tut = UiFactory::CreateElement("upgradetut", T(upgrades), {340, 96}, {0, 156}, kCentre);
  // What the tutorial's animation bobs: a centred child, so its positions are the hint's own.
  Transform* bob = T(UiFactory::CreateElement("Bob", T(tut), {340, 96}, {}, kCentre));
  UiFactory::CreateImage("Arrow", bob, {48, 48}, {}, kBottom, "ArrowDown", kGold)->raycastTarget = false;
  Label("Text", bob, {340, 40}, "UPGRADE YOUR FIGHTER", {}, kTop, 26.0f, kGold)->outlineColor =
      Color{0.08f, 0.06f, 0.1f, 0.9f};
  Hide(tut);
  m.upgradetut = &tut->gameObject();
  Animator* upgradeAnim = upgrades->gameObject().AddComponent<Animator>();
  upgradeAnim->keepAnimatorStateOnDisable = true;
  upgradeAnim->SetController(UiAnimations::Upgrade());
  m.upgradeP = upgradeAnim;
  BuildUpgrades(upgrades->gameObject(), upgradeButtons);
  // The ninja and pose fights' menus have no upgrade panel; this button in its place opens the
  // upgrades.
  m.upgradesBtn =
      PictureButton("upgradesBtn", root, {160, 130}, {-kMargin, kMargin}, kBottomRight, "UPGRADES", kGold, "Earning");
  Hide(m.upgradesBtn.get());

  // In-fight controls, top right where the settings stand in the menu.
  m.pause = MakeButton("pause", root, {kIcon, kIcon}, {-kMargin, -kMargin}, kTopRight, {}, kGrey, "Pause");
  m.replay =
      MakeButton("replay", root, {kIcon, kIcon}, {-kMargin - kIcon - 20, -kMargin}, kTopRight, {}, kGrey, "Replay");
  CaptionBelow(m.pause.get(), "PAUSE");
  CaptionBelow(m.replay.get(), "RESTART");
  Hide(m.pause.get());
  Hide(m.replay.get());

  Hide(panel);  // the transition shows it
}

const Color kRingEdge{0.08f, 0.06f, 0.1f, 0.85f};

// The pose fight's screen pieces: the container of the joint circles (its first child the
// template ring), the tutorial hint, the picture of the opponent's pose and the confirm button.
void BuildPoseFightUi(UiHandler& ui, Transform* canvas) {
  UiBaseClass::General& g = ui.general;
  RectTransform* circles = UiFactory::CreateElement("Circles", canvas, {});
  circles->Stretch();
  Template ring("outLineCircleObj", [](GameObject& root) {
    // Anchored at the screen's corner, so its position is in screen pixels; centred on its joint.
    RectTransform* rt = root.AddComponent<RectTransform>();
    rt->Place(kBottomLeft, {UiLayout::kCircleSize, UiLayout::kCircleSize});
    rt->pivot = kCentre;
    Image* image = root.AddComponent<Image>();
    image->sprite = "Ring";
    // The ring is yellow with a dark edge outside and inside, so it reads on the pale sky: the
    // object's own picture (the one a press hits) is the outer dark ring, and its children, drawn
    // over it, are the inner dark ring and the yellow one between the two.
    image->color = kRingEdge;
    for (const auto& [name, scale, color] :
         {std::tuple{"EdgeIn", 0.8f, kRingEdge}, std::tuple{"Yellow", 0.9f, Color{1.0f, 0.92f, 0.3f, 0.95f}}}) {
      const float side = UiLayout::kCircleSize * scale;
      Image* part = UiFactory::CreateImage(name, &root.transform(), {side, side}, {}, kCentre, "Ring", color);
      part->raycastTarget = false;
    }
    root.AddComponent<ScreenGoFollow>();
    // Keys and gamepad focus it as a button (PadPoseControl grabs it); a pointer's press still
    // reaches ScreenGoFollow's hooks on the same object.
    root.AddComponent<Button>();
    // Copies start switched off: a free circle is one that is not shown.
    root.SetActive(false);
  });
  GameObject* circle = ring.Instantiate(T(circles));
  ui.outLineCircleObj = circle->GetComponent<ScreenGoFollow>();

  RectTransform* tut = UiFactory::CreateElement("poseTut", canvas, {720, 110}, {0, -110}, kTop);
  // Over the pale sky the gold and the white need a dark edge.
  Label("Text", T(tut), {720, 50}, "DRAG THE CIRCLES TO STRIKE A POSE", {0, 0}, kTop, 34.0f, kGold)->outlineColor =
      kRingEdge;
  Label("Hint", T(tut), {720, 40}, "REACH HIS BODY FIRST, THEN PRESS FIGHT!", {0, 0}, kBottom, 26.0f)->outlineColor =
      kRingEdge;
  Hide(tut);

  // The opponent's pose seen through the level's pose-render camera, in a gold frame, below the
  // pause button and its caption.
  Image* pose = UiFactory::CreateImage("poseRender", canvas, {300, 300}, {-kMargin, -180}, kTopRight, "PoseRender",
                                       Color::Clear());
  pose->raycastTarget = false;
  pose->gameObject().AddComponent<CameraView>();
  for (auto [size, anchor] : {std::pair{Vector2{306, 6}, kTop}, std::pair{Vector2{306, 6}, kBottom},
                              std::pair{Vector2{6, 306}, kLeft}, std::pair{Vector2{6, 306}, kRight}})
    UiFactory::CreateImage("Frame", T(pose), size, {}, anchor, {}, kGold)->raycastTarget = false;
  Label("Title", T(pose), {300, 36}, "HIS POSE", {0, 36}, kTop, 26.0f, kGold)->outlineColor = kRingEdge;
  g.poseRender = &pose->gameObject();
  Hide(pose);
  // Bottom right, clear of the feet's circles.
  g.startKavroFight =
      MakeButton("startKavroFight", canvas, {320, 110}, {-kMargin, kMargin}, kBottomRight, "FIGHT!", kRed, "Play");
  Hide(g.startKavroFight.get());
}

void BuildGeneral(UiHandler& ui, Transform* canvas) {
  UiBaseClass::General& g = ui.general;
  Joystick* stick = UiFactory::CreateJoystick("joystick", canvas, 240, {80, 60}, kBottomLeft);
  g.joystick = &stick->gameObject();
  Hide(stick);
  // Wide enough for the keys' hint ("LEFT / RIGHT OR A / D TO WALK"); it starts over the stick.
  Text* tut = Label("joystickTut", canvas, {640, 50}, "DRAG TO MOVE", {60, 320}, kBottomLeft, 28.0f);
  tut->alignment = TextAnchor::MiddleLeft;
  tut->outlineColor = Color{0.08f, 0.06f, 0.1f, 0.9f};  // read over a pale sky as over the mat
  g.joystickTut = &tut->gameObject();
  auto* hint = tut->gameObject().AddComponent<InputHint>();
  hint->label = tut;
  hint->stick = stick;
  // The spacing tip, just above the hint: a child of the hint's object, so it shows and hides
  // with the fight's hint.
  Text* tip = Label("spacingTip", T(tut), {1000, 36}, InputHint::kTip, {0, 24}, kTopLeft, 24.0f, kGold);
  tip->alignment = TextAnchor::MiddleLeft;
  tip->outlineColor = tut->outlineColor;
  hint->tip = tip;
  Hide(tut);

  // Marks that the fighters may be shown; it draws nothing and takes no taps.
  RectTransform* blocker = UiFactory::CreateElement("playerAndAIBlocker", canvas, {});
  blocker->Stretch();
  g.playerAndAIBlocker = &blocker->gameObject();
  Hide(blocker);

  BuildPoseFightUi(ui, canvas);
}

void BuildPopups(UiHandler& ui, Transform* canvas, const std::vector<int>& fighterPrices) {
  GameObject* layer = nullptr;

  Transform* w = Popup("SkinAndStorePopup", canvas, {920, 540}, &layer);
  ui.skinAndStore.targetPopup = layer;
  Label("Title", w, {500, 60}, "FIGHTERS", {0, -20}, kTop, 40.0f);
  // The shop sells whole fighters only: there are no separate hair styles, so neither tab is
  // shown (the skin tab's handlers still run when the shop opens).
  ui.skinAndStore.skin = MakeButton("skin", w, {180, 70}, {-100, -90}, kTop, "SKIN", kBlue);
  ui.skinAndStore.hair = MakeButton("hair", w, {180, 70}, {100, -90}, kTop, "HAIR", kBlue);
  Hide(ui.skinAndStore.skin.get());
  Hide(ui.skinAndStore.hair.get());
  // The fighter in use on its turning stand, seen through the preview camera.
  Image* preview =
      UiFactory::CreateImage("Preview", w, {220, 400}, {20, 30}, kBottomLeft, "PoseRender", Color::Clear());
  preview->raycastTarget = false;
  preview->gameObject().AddComponent<CameraView>();
  Label("Caption", T(preview), {220, 30}, "YOUR FIGHTER", {0, 30}, kTop, 22.0f, kGold);
  BuildShopEntries(ui, T(UiFactory::CreateElement("Entries", w, {660, 360}, {-10, 20}, kBottomRight)), fighterPrices);
  ui.skinAndStore.closeBtn = MakeButton("closeBtn", w, {80, 80}, {-10, -10}, kTopRight, {}, kRed, "Close");
  Hide(layer);

  w = Popup("WeaponSelector", canvas, {760, 380}, &layer);
  ui.angleFightWeaponSelector.targetPopup = layer;
  Label("Title", w, {600, 60}, "CHOOSE A WEAPON", {0, -20}, kTop, 40.0f);
  // The buttons' faces are the weapons' pictures; what each costs stands below it.
  UiBaseClass::AngleFightWeaponSelector& sel = ui.angleFightWeaponSelector;
  sel.simpleWeapon = MakeButton("simpleWeapon", w, {200, 200}, {-230, 0}, kCentre, {}, kGrey);
  sel.coinWeapon = MakeButton("coinWeapon", w, {200, 200}, {0, 0}, kCentre, {}, kGold);
  sel.videoWeapon = MakeButton("videoWeapon", w, {200, 200}, {230, 0}, kCentre, {}, kGreen);
  Label("Price", T(sel.simpleWeapon.get()), {200, 40}, "FREE", {0, -46}, kBottom, 30.0f);
  Text* price = Label("Price", T(sel.coinWeapon.get()), {200, 40}, "10", {16, -46}, kBottom, 30.0f, kGold);
  UiFactory::CreateImage("Coin", T(price), {36, 36}, {-54, 0}, kCentre, "Coin", kGold)->raycastTarget = false;
  Text* watch = Label("Price", T(sel.videoWeapon.get()), {200, 40}, "WATCH", {16, -46}, kBottom, 30.0f, kGreen);
  UiFactory::CreateImage("Video", T(watch), {40, 40}, {-84, 0}, kCentre, "VideoIcon", kGreen)->raycastTarget = false;
  Hide(layer);

  w = Popup("PausePopup", canvas, {560, 560}, &layer);
  ui.pause.targetPopup = layer;
  Label("Title", w, {400, 60}, "PAUSED", {0, -20}, kTop, 44.0f);
  ui.pause.soundBtn = MakeButton("soundBtn", w, {kIcon, kIcon}, {-140, 110}, kCentre, {}, kBlue, "SoundOn");
  ui.pause.rateUs = MakeButton("rateUs", w, {kIcon, kIcon}, {0, 110}, kCentre, {}, kOrange, "Star");
  ui.pause.privacyPolicy = MakeButton("privacyPolicy", w, {kIcon, kIcon}, {140, 110}, kCentre, {}, kBlue, "Privacy");
  CaptionBelow(ui.pause.soundBtn.get(), "SOUND");
  CaptionBelow(ui.pause.rateUs.get(), "RATE");
  CaptionBelow(ui.pause.privacyPolicy.get(), "PRIVACY");
  ui.pause.closeBtn = MakeButton("closeBtn", w, {300, 90}, {0, -40}, kCentre, "RESUME", kGreen);
  ui.pause.menuBtn = MakeButton("menuBtn", w, {230, 80}, {-125, 30}, kBottom, "MAIN MENU", kBlue);
  ui.pause.quitBtn = MakeButton("quitBtn", w, {230, 80}, {125, 30}, kBottom, "QUIT GAME", kRed);
  Hide(layer);

  w = Popup("UpgradesPopup", canvas, {520, 360}, &layer);
  ui.upgradesPopup.targetPopup = layer;
  Label("Title", w, {300, 60}, "UPGRADES", {0, -30}, kTop, 40.0f);
  // The buttons' level and price labels stand above them: the row sits low in the window.
  RectTransform* row = UiFactory::CreateElement("Row", w, {360, 130}, {0, 40}, kBottom);
  const std::array<Button*, 3> popupButtons = UpgradeButtons(T(row), "Popup");
  BuildUpgrades(*layer, popupButtons);
  ui.upgradesPopup.healthBtn = popupButtons[0];
  ui.upgradesPopup.damageBtn = popupButtons[1];
  ui.upgradesPopup.earningBtn = popupButtons[2];
  ui.upgradesPopup.closeBtn = MakeButton("closeBtn", w, {80, 80}, {-10, -10}, kTopRight, {}, kRed, "Close");
  Hide(layer);

  w = Popup("WatchAdsPopup", canvas, {600, 380}, &layer);
  ui.watchAdsPanel.targetPopup = layer;
  Label("Title", w, {540, 120}, "WATCH A VIDEO\nFOR 100 COINS", {0, -30}, kTop, 38.0f);
  ui.watchAdsPanel.watchAds = MakeButton("watchAds", w, {300, 100}, {0, 40}, kBottom, "WATCH", kGreen, "Video");
  // The face's camera sits at its left: the word keeps to the right of it.
  if (Transform* text = ui.watchAdsPanel.watchAds->transform().Find("Text"))
    text->gameObject().GetComponent<RectTransform>()->Place(kRight, {190, 100}, {-14, 0});
  ReasonBelow(ui.watchAdsPanel.watchAds.get(), "NO VIDEO READY, TRY LATER", 34);
  ui.watchAdsPanel.closeBtn = MakeButton("closeBtn", w, {80, 80}, {-10, -10}, kTopRight, {}, kRed, "Close");
  Hide(layer);
}

void BuildWinScreen(UiHandler& ui, Transform* canvas) {
  UiBaseClass::WinScreen& win = ui.winPopup;
  GameObject* layer = nullptr;
  Transform* w = Popup("WinScreen", canvas, {720, 560}, &layer);
  win.targetPanel = layer;
  Label("Title", w, {600, 80}, "YOU WIN!", {0, -20}, kTop, 60.0f, kGold);
  UiFactory::CreateImage("CoinIcon", w, {64, 64}, {-80, 150}, kCentre, "Coin", kGold)->raycastTarget = false;
  win.gemAmount = Label("gemAmount", w, {200, 70}, "0", {40, 150}, kCentre, 52.0f, kGold);

  // The multiplier bar: five zones under a sweeping pointer.
  RectTransform* bar = UiFactory::CreateElement("CoinMultiplier", w, {UiAnimations::kBarWidth, 64}, {0, 30}, kCentre);
  const float zoneWidth = UiAnimations::kBarWidth / static_cast<float>(UiAnimations::kZones.size());
  for (std::size_t i = 0; i < UiAnimations::kZones.size(); ++i) {
    const int mul = UiAnimations::kZones[i];
    const Color c = mul >= 5 ? kRed : mul >= 3 ? kOrange : kGreen;
    const float x = -UiAnimations::kBarWidth / 2.0f + zoneWidth * (static_cast<float>(i) + 0.5f);
    Image* zone =
        UiFactory::CreateImage("Zone" + std::to_string(i), T(bar), {zoneWidth - 4, 60}, {x, 0}, kCentre, {}, c);
    zone->raycastTarget = false;
    Label("Text", T(zone), {zoneWidth, 60}, "x" + std::to_string(mul), {}, kCentre, 30.0f);
  }
  Image* pointer = UiFactory::CreateImage("Pointer", T(bar), {30, 40}, {}, kCentre, "ArrowDown", Color::White());
  pointer->raycastTarget = false;
  pointer->transform().SetLocalPosition({-UiAnimations::kPointerTravel / 2.0f, UiAnimations::kPointerY, 0});
  Animator* mulAnim = bar->gameObject().AddComponent<Animator>();
  mulAnim->SetController(UiAnimations::Multiplier());
  win.coinMul = mulAnim;
  CoinMultiplier* multiplier = bar->gameObject().AddComponent<CoinMultiplier>();

  win.claimBtn = MakeButton("claimBtn", w, {320, 100}, {0, -96}, kCentre, {}, kGreen, "Video");
  // Right of the face's camera, clear of it.
  multiplier->coinsFinalValue =
      Label("coinsFinalValue", T(win.claimBtn.get()), {200, 90}, "GET 0", {-14, 0}, kRight, 34.0f);
  // The reason sits in the gap under the button, clear of both buttons' edges.
  ReasonBelow(win.claimBtn.get(), "NO VIDEO READY", 32);
  win.continueBtn = MakeButton("continueBtn", w, {260, 70}, {0, 22}, kBottom, "NO, THANKS", kGrey);
  Hide(layer);
}

// After the coin counter exists: the flying coin's template flies to it.
void BuildCoinTemplate(UiHandler& ui, Transform* counterIcon) {
  Transform* window = ui.winPopup.targetPanel->transform().Find("Window");
  Ref<Transform> target(counterIcon);
  Template coin("coinMover", [target](GameObject& root) {
    RectTransform* rt = root.AddComponent<RectTransform>();
    rt->Place(kCentre, {64, 64}, {-80, 150});
    Image* image = root.AddComponent<Image>();
    image->sprite = "Coin";
    image->color = kGold;
    image->raycastTarget = false;
    WinCoinHandler* handler = root.AddComponent<WinCoinHandler>();
    handler->traget = target;
    handler->targetScale = {0.6f, 0.6f, 1.0f};
    // Every copy starts inactive too: the payout switches each one on, which sends it flying.
    root.SetActive(false);
  });
  GameObject* standing = coin.Instantiate(window);
  ui.winPopup.coinMover = standing;
}

void BuildLoseScreen(UiHandler& ui, Transform* canvas) {
  GameObject* layer = nullptr;
  Transform* w = Popup("LoseScreen", canvas, {640, 420}, &layer);
  ui.losePopup.targetPanel = layer;
  Label("Title", w, {560, 80}, "YOU LOSE", {0, -30}, kTop, 60.0f, kRed);
  ui.losePopup.hint = Label("Hint", w, {560, 60}, UiHandler::kUpgradeHint, {0, 10}, kCentre, 30.0f);
  ui.losePopup.continueBtn = MakeButton("continueBtn", w, {300, 100}, {0, 40}, kBottom, "CONTINUE", kGreen);
  Hide(layer);
}

void BuildNotices(UiHandler& ui, Transform* canvas) {
  GameObject* layer = nullptr;
  Transform* w = Popup("RateUsPopup", canvas, {600, 400}, &layer);
  ui.rateUsPanel.targetPopup = layer;
  // Narrow enough to stay clear of the close button in the corner.
  Label("Title", w, {400, 120}, "ENJOYING THE GAME?\nRATE US!", {0, -40}, kTop, 32.0f);
  ui.rateUsPanel.rateUs = MakeButton("rateUs", w, {300, 100}, {0, 40}, kBottom, "RATE", kOrange, "Star");
  ui.rateUsPanel.closeBtn = MakeButton("closeBtn", w, {80, 80}, {-10, -10}, kTopRight, {}, kRed, "Close");
  Hide(layer);

  w = Popup("NoAdsPopup", canvas, {560, 320}, &layer);
  ui.noAdsPopup.targetPopup = layer;
  Label("Title", w, {500, 120}, "NO VIDEO AVAILABLE", {0, -30}, kTop, 36.0f);
  ui.noAdsPopup.okBtn = MakeButton("okBtn", w, {220, 90}, {0, 30}, kBottom, "OK", kGreen);
  Hide(layer);

  w = Popup("QuitPopup", canvas, {560, 320}, &layer);
  ui.quitPopup.targetPopup = layer;
  Label("Title", w, {500, 120}, "QUIT?", {0, -30}, kTop, 48.0f);
  ui.quitPopup.yesBtn = MakeButton("yesBtn", w, {200, 90}, {-120, 30}, kBottom, "YES", kRed);
  ui.quitPopup.noBtn = MakeButton("noBtn", w, {200, 90}, {120, 30}, kBottom, "NO", kGreen);
  Hide(layer);

  w = Popup("adNotAvailablePanel", canvas, {560, 320}, &layer);
  ui.general.adNotAvailablePanel = layer;
  Label("Title", w, {500, 120}, "NO VIDEO RIGHT NOW,\nTRY AGAIN LATER", {0, -30}, kTop, 34.0f);
  ui.general.adNotAvailableClsBtn = MakeButton("adNotAvailableClsBtn", w, {220, 90}, {0, 30}, kBottom, "OK", kGreen);
  Hide(layer);
}

Transform* BuildCoinCounter(UiHandler& ui, Transform* canvas) {
  Image* back =
      UiFactory::CreateImage("CoinCounter", canvas, {230, 72}, {kMargin, -kMargin}, kTopLeft, "Panel", kWindow);
  Button* bar = back->gameObject().AddComponent<Button>();
  bar->targetGraphic = back;
  ui.general.coinBar = bar;
  Image* icon = UiFactory::CreateImage("CoinIcon", T(back), {56, 56}, {10, 0}, kLeft, "Coin", kGold);
  icon->raycastTarget = false;
  Text* amount = Label("CoinsText", T(back), {150, 60}, "0", {-10, 0}, kRight, 36.0f, kGold);
  amount->alignment = TextAnchor::MiddleRight;
  amount->gameObject().AddComponent<CoinsUpdater>()->myTxt = amount;
  return T(icon);
}

void BuildTransition(UiHandler& ui, Transform* canvas) {
  Image* screen =
      UiFactory::CreateImage("TransitionScreen", canvas, {}, {}, kCentre, "Backdrop", Color{0.08f, 0.09f, 0.14f, 1.0f});
  screen->GetComponent<RectTransform>()->Stretch();
  Transform* s = T(screen);
  RectTransform* logo = UiFactory::CreateElement("Logo", s, {640, 200}, {0, 80}, kCentre);
  Label("Title", T(logo), {640, 160}, "RAGBRAWL", {}, kCentre, 110.0f, kGold);
  Image* track = UiFactory::CreateImage("LoadingBar", s, {520, 24}, {0, -110}, kCentre, {}, kGrey);
  track->raycastTarget = false;
  Image* fill = UiFactory::CreateImage("Fill", T(track), {520, 24}, {}, kLeft, {}, kGreen);
  fill->raycastTarget = false;
  Text* text = Label("LoadingText", s, {520, 50}, {}, {0, -160}, kCentre, 30.0f);
  auto* typer = text->gameObject().AddComponent<LoadingTextChanger>();
  typer->t = text;
  // One text, typed out in a third of the screen's time and then left to be read: with a second
  // text the first never shows whole (the next one clears it in the step of its last letter), and
  // the screen flickered "GET", "L", "LOADING.".
  typer->texts = {"LOADING..."};
  typer->wait = 0.05f;

  Animator* anim = screen->gameObject().AddComponent<Animator>();
  anim->SetController(UiAnimations::Transition(UiLayout::kTransitionTime + UiLayout::kWaitTime));
  ui.transScreen.targetPanel = &screen->gameObject();
  ui.transScreen.myAnim = anim;
  ui.transScreen.transitionTime = UiLayout::kTransitionTime;
  ui.transScreen.waitTime = UiLayout::kWaitTime;
}

void BuildPolicy(UiHandler& ui, Transform* canvas) {
  GameObject* layer = nullptr;
  Transform* w = Popup("policyPopup", canvas, {700, 420}, &layer);
  ui.general.policyPopup = layer;
  Label("Title", w, {640, 60}, "PRIVACY", {0, -20}, kTop, 44.0f);
  Label("Body", w, {640, 160}, "We keep your progress on this device\nand count how the game is played.", {0, 20},
        kCentre, 28.0f);
  ui.general.privacyOK = MakeButton("privacyOK", w, {260, 90}, {0, 30}, kBottom, "OK", kGreen);
  Hide(layer);
}

// Over every popup: the answer to a press that had nothing else to show. It stands on a dark
// strip at the foot of the screen, below the tallest popup's window, so it covers neither a
// popup's title nor its buttons.
void BuildNotice(UiHandler& ui, Transform* canvas) {
  Image* strip =
      UiFactory::CreateImage("Notice", canvas, {1000, 72}, {0, 4}, kBottom, "Panel", Color{0.0f, 0.0f, 0.0f, 0.75f});
  strip->raycastTarget = false;
  Text* text = Label("Text", T(strip), {980, 72}, {}, {}, kCentre, 26.0f, kGold);
  text->outlineColor = Color{0.0f, 0.0f, 0.0f, 0.8f};
  auto* notice = canvas->gameObject().AddComponent<ScreenNotice>();
  notice->label = text;
  notice->panel = &strip->gameObject();
  ui.notice = notice;
  Hide(strip);

  // Above it, for as long as it lasts: progress that does not reach the disk.
  Image* warning = UiFactory::CreateImage("UnsavedNotice", canvas, {1000, 48}, {0, 80}, kBottom, "Panel",
                                          Color{0.35f, 0.0f, 0.0f, 0.85f});
  warning->raycastTarget = false;
  Text* warningText = Label("Text", T(warning), {980, 48}, {}, {}, kCentre, 24.0f);
  warningText->raycastTarget = false;
  ui.unsavedNotice = warningText;
  Hide(warning);
}

}  // namespace

UiHandler* UiLayout::Build(Scene& scene) {
  scene.MakeCurrent();
  Canvas* canvas = UiFactory::CreateCanvas("Canvas");
  Transform* root = T(canvas);
  UiHandler* ui = canvas->gameObject().AddComponent<UiHandler>();
  ui->audioOnOff = {"SoundOff", "SoundOn"};
  ui->audioOnOff1 = {"SoundOff", "SoundOn"};

  const ShopPrices prices = ShopPrices::Load(AssetPaths::Find() / "shop.json", kFighters);
  ui->general.upgradePrices = prices.upgrades;

  // Scene order is draw order: later siblings cover earlier ones.
  BuildMainMenu(*ui, root);
  BuildGeneral(*ui, root);
  BuildPopups(*ui, root, prices.fighters);
  BuildWinScreen(*ui, root);
  BuildLoseScreen(*ui, root);
  BuildNotices(*ui, root);
  Transform* counterIcon = BuildCoinCounter(*ui, root);
  BuildCoinTemplate(*ui, counterIcon);
  BuildPolicy(*ui, root);
  BuildNotice(*ui, root);
  if (Transform* drawer = root->Find("MainUi/SettingPanel/Drawer")) ControlsLayout::Build(*root, *drawer);
  BuildTransition(*ui, root);
  ControlsLayout::MarkFocus(*ui);

  // The fighter preview's camera stands apart from the canvas; the shop points it at a fighter.
  GameObject* previewCam = scene.CreateObject("characterSelectionCam");
  previewCam->SetActive(false);
  ui->general.characterSelectionCam = previewCam;
  return ui;
}

}  // namespace rb
