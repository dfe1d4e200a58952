#include "app/AutoplayBot.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>

#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/ninja/HitObjectNinja.h"
#include "game/ninja/NinjaAI.h"
#include "game/ninja/NinjaHandController.h"
#include "game/posefight/AngleFight.h"
#include "game/posefight/CharController.h"
#include "game/posefight/HitterKavro.h"
#include "game/posefight/ScreenGoFollow.h"
#include "game/ragdoll/EnemyAI.h"
#include "game/ragdoll/PlayerController.h"
#include "game/shop/CharacterBuyConfig.h"
#include "game/shop/UpgradeHandler.h"
#include "game/ui/CoinsUpdater.h"
#include "game/ui/UiHandler.h"
#include "platform/Ads.h"
#include "platform/Camera.h"
#include "platform/Store.h"
#include "platform/Ui.h"

namespace rb {

namespace {

bool Shown(const Ref<GameObject>& object) { return object && object->activeInHierarchy(); }

// The handle a finger would press: the centre of the button's rect on screen.
Vector2 CentreOf(Button& button) {
  RectTransform* rt = button.GetComponent<RectTransform>();
  return rt ? rt->screenRect().center() : Vector2{button.transform().position().x, button.transform().position().y};
}

// The number a label shows, when the whole label is one.
std::optional<int> NumberOn(const Text* label) {
  return label ? UpgradeHandler::ParsePrice(label->text) : std::nullopt;
}

// The coin counter on screen, if one shows.
Text* CoinCounter() {
  for (CoinsUpdater* counter : Scene::Current().FindObjectsOfType<CoinsUpdater>())
    if (counter->myTxt && counter->myTxt->gameObject().activeInHierarchy()) return counter->myTxt.get();
  return nullptr;
}

bool ShownButton(const Ref<Button>& button) {
  return button && button->gameObject().activeInHierarchy() && button->IsInteractable();
}

constexpr std::pair<BotStyle, const char*> kStyles[] = {{BotStyle::player, "player"},
                                                        {BotStyle::buyer, "buyer"},
                                                        {BotStyle::idle, "idle"},
                                                        {BotStyle::random, "random"},
                                                        {BotStyle::rusher, "rusher"}};

}  // namespace

std::optional<BotStyle> BotStyleFromName(std::string_view name) {
  for (const auto& [style, text] : kStyles)
    if (name == text) return style;
  return std::nullopt;
}

const char* BotStyleName(BotStyle style) {
  for (const auto& [s, text] : kStyles)
    if (s == style) return text;
  return "player";
}

AutoplayBot::AutoplayBot(InputState& input, int fights, std::uint64_t seed, BotStyle style)
    : driver_(input),
      fights_(fights),
      style_(style),
      rng_(seed ^ 0x9e3779b97f4a7c15ull),
      wallStart_(std::chrono::steady_clock::now()),
      input_(input) {
  drags_.reserve(8);
  circles_.reserve(32);
  sparks_.reserve(16);
  volumes_.reserve(64);
  opponents_.reserve(16);
  partsScratch_.reserve(64);
  partsAt_.reserve(32);
  // Room for an advert's unit identifier (16 characters) and placement before the first shows.
  shownAd_.adUnitId.reserve(32);
  shownAd_.placement.reserve(32);
  report = [](const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
  };
}

float AutoplayBot::Uniform(float lo, float hi) {
  const double unit = static_cast<double>(rng_() >> 11) * 0x1.0p-53;
  return lo + static_cast<float>(unit) * (hi - lo);
}

bool AutoplayBot::Tap(Button* button) {
  if (!button || !button->IsInteractable()) return false;
  const Vector2 at = CentreOf(*button);
  if (EventSystem::Raycast(at) != &button->gameObject()) return false;
  driver_.ClickAt(at);
  // The press lands next frame and the click the one after; look again only after a pause.
  waitSeconds_ = kReactionSeconds;
  return true;
}

void AutoplayBot::Update() {
  if (done_) return;
  waitSeconds_ -= Time::unscaledDeltaTime;

  if (Time::unscaledTime - lastProgress_ > kStuckSeconds) {
    Log::Problem("Autoplay: nothing has happened for " + std::to_string(static_cast<int>(kStuckSeconds)) +
                 " seconds in fight " + std::to_string(reported_ + 1) + "; stopping.");
    done_ = true;
    ReleaseStick();
    Summarize();
    if (finished) finished(1);
    return;
  }

  // An advert covers everything: a person either watches it or closes it.
  if (HandleAdvert()) return;

  // The fight's end is the knock-out, when the fight flag drops.
  if (fight_ && !fight_->endTime && GameManager::startGame) fight_->outcome = "running";
  WatchFight();
  if (fight_ && !fight_->endTime && fight_->outcome == "running" && !GameManager::startGame) {
    fight_->endTime = Time::time;
    fight_->playerHealth = PlayerHealth();
    lastProgress_ = Time::unscaledTime;
  }

  // A popup over the game is closed first, in a fight too (it would cover the joystick).
  if (waitSeconds_ <= 0 && HandlePopups()) {
    ReleaseStick();
    return;
  }
  if (GameManager::startGame && fight_ && !fight_->endTime) {
    if (fight_->mode == "angle") {
      PoseFighter();
      return;
    }
    if (style_ == BotStyle::idle)
      ReleaseStick();
    else if (style_ == BotStyle::random)
      SteerRandomly();
    else
      SteerFighter();
    return;
  }
  ReleaseStick();

  if (waitSeconds_ > 0) return;
  if (HandleOutcomeScreens()) return;
  HandleMenu();
}

void AutoplayBot::FixedUpdate() {
  if (!fight_ || fight_->mode != "ninja" || fight_->endTime || !GameManager::startGame) return;
  if (const NinjaHandController* puppet = GameManager::Instance()->currentNinjaPlayer.get()) swing_.Sample(*puppet);
}

bool AutoplayBot::HandleAdvert() {
  Ads* ads = Ads::TryGet();
  const ShownAdvert& ad = shownAd_;
  if (!ads || !ads->CurrentAdvert(shownAd_)) {
    closeAdEarly_.reset();
    return false;
  }
  ReleaseStick();
  // Interstitials are closed as soon as the button shows; a rewarded video is mostly watched
  // for its reward but now and then given up on.
  if (!closeAdEarly_) closeAdEarly_ = ad.kind != AdKind::Rewarded || Chance(0.2f);
  if (ad.closable && (ad.finished || *closeAdEarly_)) ads->CloseShownAd();
  waitSeconds_ = kReactionSeconds;
  return true;
}

bool AutoplayBot::HandlePopups() {
  UiHandler* ui = UiHandler::Instance();
  if (Shown(ui->general.policyPopup)) return Tap(ui->general.privacyOK.get());
  if (Shown(ui->noAdsPopup.targetPopup)) return Tap(ui->noAdsPopup.okBtn.get());
  if (Shown(ui->general.adNotAvailablePanel)) return Tap(ui->general.adNotAvailableClsBtn.get());
  if (Shown(ui->rateUsPanel.targetPopup)) return Tap(ui->rateUsPanel.closeBtn.get());
  if (Shown(ui->watchAdsPanel.targetPopup)) return Tap(ui->watchAdsPanel.closeBtn.get());
  if (Shown(ui->pause.targetPopup)) return Tap(ui->pause.closeBtn.get());
  // The shop the buyer opened stays open until it has bought what it wanted.
  if (Shown(ui->skinAndStore.targetPopup) && !shopping_) return Tap(ui->skinAndStore.closeBtn.get());
  if (Shown(ui->upgradesPopup.targetPopup) && !upgrading_) return Tap(ui->upgradesPopup.closeBtn.get());
  return false;
}

bool AutoplayBot::HandleOutcomeScreens() {
  UiHandler* ui = UiHandler::Instance();
  const bool win = Shown(ui->winPopup.targetPanel);
  const bool lose = Shown(ui->losePopup.targetPanel);
  if (fight_ && fight_->endTime && (win || lose)) fight_->outcome = win ? "win" : "lose";

  if (win) {
    Button* claim = ui->winPopup.claimBtn.get();
    if (!claimTried_ && style_ != BotStyle::idle && claim && claim->IsInteractable()) {
      claimTried_ = true;
      if (Chance(0.5f) && Tap(claim)) return true;
    }
    Tap(ui->winPopup.continueBtn.get());
    return true;  // coins are flying or the tap is on its way: wait for the screen to close
  }
  if (lose) {
    Tap(ui->losePopup.continueBtn.get());
    return true;
  }
  claimTried_ = false;
  if (fight_ && (fight_->outcome == "win" || fight_->outcome == "lose")) {
    Report();
    return true;
  }
  return false;
}

bool AutoplayBot::HandleMenu() {
  if (fight_) {
    // A tap that started nothing (the menu was not listening yet): a person taps again.
    if (fight_->outcome.empty() && Time::unscaledTime - fight_->tapTime > kRetapSeconds)
      fight_.reset();
    else
      return false;
  }
  if (style_ == BotStyle::buyer && Shop()) return true;
  UiHandler* ui = UiHandler::Instance();
  struct Play {
    Button* button;
    const char* mode;
  };
  for (Play p : {Play{ui->mainUiPanel.playBtn.get(), "ragdoll"}, Play{ui->mainUiPanel.playBtnAngleFight.get(), "angle"},
                 Play{ui->mainUiPanel.playBtnNinjaFight.get(), "ninja"}}) {
    if (!p.button || !p.button->gameObject().activeInHierarchy()) continue;
    if (!Tap(p.button)) continue;
    Fight f;
    f.level = Store::Get().GetInt(SharedPref::Level);
    f.mode = p.mode;
    f.startTime = Time::time;
    f.tapTime = Time::unscaledTime;
    fight_ = f;
    swing_.Reset();
    lastProgress_ = Time::unscaledTime;
    steer_ = Steer::Close;
    steerSeconds_ = Uniform(1.5f, 4.0f);
    drags_.clear();
    posePlanned_ = false;
    dragFrame_ = -1;
    weaponTries_ = 0;
    chargeStart_.reset();
    sparks_.clear();
    opponents_.clear();
    return true;
  }
  return false;
}

void AutoplayBot::SteerFighter() {
  GameManager* gm = GameManager::Instance();
  if (gm->currentNinjaPlayer) {
    SteerNinja();
    return;
  }
  PlayerController* player = gm->currentLevelData.currentPlayers.playerDataRagdoll.playerController.get();
  EnemyAI* enemy = gm->currentLevelData.currentPlayers.enemyDataRagdoll.enemyAI.get();
  UiHandler* ui = UiHandler::Instance();
  Joystick* stick = ui->general.joystick ? ui->general.joystick->GetComponentInChildren<Joystick>() : nullptr;
  if (!player || !enemy || !stick) {
    ReleaseStick();
    return;
  }

  Vector3 toEnemy = enemy->transform().position() - player->transform().position();
  toEnemy.y = 0;
  const float distance = toEnemy.Magnitude();
  // The stick walks the fighter along its own facing: right is forwards, left backwards.
  const float towards = Vector3::Dot(player->transform().forward(), toEnemy) >= 0 ? 1.0f : -1.0f;

  // The rusher never lets go: it walks in on the opponent from the bell to the knock-out.
  if (style_ == BotStyle::rusher) {
    driver_.HoldJoystick(*stick, {towards, 0.0f});
    holding_ = true;
    return;
  }
  // A skilful player keeps the opponent at the end of the own fighter's reach, where its strikes
  // land and the shorter opponent's fall short: it steps in when the opponent drifts out of reach
  // and back when it crowds in. It looks again after a person's reaction time, in real seconds,
  // and misjudges the spacing a little each time.
  steerSeconds_ -= Time::unscaledDeltaTime;
  if (steerSeconds_ <= 0) {
    steerSeconds_ = Uniform(0.1f, 0.2f);
    const float want = kFistSpacing + Uniform(-kFistSpacingError, kFistSpacingError);
    steer_ = distance > want + kFistSpacingSlack   ? Steer::Close
             : distance < want - kFistSpacingSlack ? Steer::BackOff
                                                   : Steer::Hold;
  }

  const float x = steer_ == Steer::Close ? towards : steer_ == Steer::BackOff ? -towards : 0.0f;
  if (x == 0.0f) {
    ReleaseStick();
    return;
  }
  driver_.HoldJoystick(*stick, {x, 0.0f});
  holding_ = true;
}

// The sword hand: it picks the nearest standing opponent, lunges so the blade runs through its
// chest, then backs off out of its swing for a moment; now and then it lingers too long.
void AutoplayBot::SteerNinja() {
  GameManager* gm = GameManager::Instance();
  NinjaHandController* player = gm->currentNinjaPlayer.get();
  UiHandler* ui = UiHandler::Instance();
  Joystick* stick = ui->general.joystick ? ui->general.joystick->GetComponentInChildren<Joystick>() : nullptr;
  Rigidbody* hand = player ? player->rb.get() : nullptr;
  if (!hand || !stick) {
    ReleaseStick();
    return;
  }
  const Vector3 h = hand->transform().position();
  const Transform* target = nullptr;
  for (const Ref<NinjaExtension>& e : gm->enemyExtensions) {
    const NinjaExtension* enemy = e.get();
    if (!enemy || enemy->myHealthInfo.isDead || !enemy->targetCam) continue;
    if (!target || std::fabs(enemy->targetCam->position().x - h.x) < std::fabs(target->position().x - h.x))
      target = enemy->targetCam.get();
  }
  if (!target) {
    ReleaseStick();
    return;
  }
  const Vector3 c = target->position();
  const float side = c.x >= h.x ? 1.0f : -1.0f;

  steerSeconds_ -= Time::deltaTime;
  if (steerSeconds_ <= 0) {
    if (steer_ == Steer::Close) {
      steer_ = Steer::BackOff;
      steerSeconds_ = Chance(0.2f) ? Uniform(0.1f, 0.3f) : Uniform(0.6f, 1.4f);
    } else {
      steer_ = Steer::Close;
      steerSeconds_ = Chance(0.25f) ? Uniform(1.5f, 2.5f) : Uniform(0.6f, 1.1f);
    }
  }
  // Lunging, the hand goes low in front of the chest so the blade, pointing ahead and up, cuts
  // through it; backing off, it rises out of reach.
  const Vector3 aim =
      steer_ == Steer::Close ? Vector3{c.x - side * 0.85f, c.y - 0.15f, 0} : Vector3{c.x - side * 2.9f, c.y + 0.9f, 0};
  Vector2 d{aim.x - h.x, aim.y - h.y};
  const float distance = d.Magnitude();
  if (distance < 0.05f) {
    ReleaseStick();
    return;
  }
  d = d / distance * Mathf::Clamp01(distance / 0.35f);
  driver_.HoldJoystick(*stick, d);
  holding_ = true;
}

// ---------------------------------------------------------------------------------------------
// The pose fight

bool AutoplayBot::PoseFighter() {
  if (dragFrame_ >= 0) return Drag();
  if (waitSeconds_ > 0) return true;
  UiHandler* ui = UiHandler::Instance();
  if (Shown(ui->angleFightWeaponSelector.targetPopup)) return ChooseWeapon();
  Button* confirm = ui->general.startKavroFight.get();
  if (!confirm || !confirm->gameObject().activeInHierarchy()) {
    posePlanned_ = false;
    return false;
  }
  if (!posePlanned_) {
    // A person looks at the fighter settling into its stance before reaching for a circle.
    posePlanned_ = true;
    waitSeconds_ = Uniform(1.2f, 2.0f);
    drags_.clear();
    if (style_ == BotStyle::random)
      PlanRandomPose();
    else if (style_ != BotStyle::idle)
      PlanPose();
    return true;
  }
  if (!drags_.empty()) {
    DragPlan& d = drags_.front();
    Camera* cam = Camera::main();
    if (!d.circle || !cam) {
      drags_.erase(drags_.begin());
      return true;
    }
    const Vector3 at = d.circle->transform().position();
    const Vector3 to = cam->WorldToScreenPoint(d.target);
    dragFrom_ = {at.x, at.y};
    dragTo_ = {to.x, to.y};
    dragFrame_ = 0;
    return Drag();
  }
  Tap(confirm);
  waitSeconds_ = 1.0f;
  return true;
}

bool AutoplayBot::ChooseWeapon() {
  UiHandler* ui = UiHandler::Instance();
  auto& sel = ui->angleFightWeaponSelector;
  if (style_ == BotStyle::idle) {
    Tap(sel.simpleWeapon.get());
    waitSeconds_ = kReactionSeconds;
    return true;
  }
  // Mostly the free weapon; now and then the one for coins or the one for an advert, and after
  // a try that gave nothing, more and more surely the free one. The random style takes any of
  // the three as often.
  const float roll = Uniform(0.0f, 1.0f) + 0.3f * static_cast<float>(weaponTries_);
  const float video = style_ == BotStyle::random ? 1.0f / 3.0f : 0.25f;
  const float coin = style_ == BotStyle::random ? 2.0f / 3.0f : 0.5f;
  Button* pick = roll < video ? sel.videoWeapon.get() : roll < coin ? sel.coinWeapon.get() : sel.simpleWeapon.get();
  ++weaponTries_;
  if (!Tap(pick)) Tap(sel.simpleWeapon.get());
  waitSeconds_ = kReactionSeconds + Uniform(0.2f, 0.8f);
  return true;
}

// The pose fight's player fighter, with the control circles on screen gathered into circles_;
// null outside a pose fight. `level`, when given, takes the pose fight's level controller.
CharController* AutoplayBot::PosingFighter(AngleFight** level) {
  GameManager* gm = GameManager::Instance();
  AngleFight* fight = gm->currentAngleFight ? gm->currentAngleFight->GetComponent<AngleFight>() : nullptr;
  CharController* player = fight ? fight->player.get() : nullptr;
  if (level) *level = fight;
  circles_.clear();
  if (!player) return nullptr;
  for (auto& c : UiHandler::Instance()->sPOutlines)
    if (c && c->gameObject().activeInHierarchy()) circles_.push_back(c.get());
  return player;
}

// Answers the opponent's pose: the part of its body that stands out furthest towards the player
// (a leaning head, a kicking leg, a hip pushed forward) is the first a thrust meets, so it
// points the weapon hand's forearm at that part's height (the elbow holds where the stance has
// it, so the hand swings round it and the weapon goes on in line with the forearm), with a
// person's unsteady hand: a few degrees off either way, the arm more or less stretched.
// Sometimes it leans in with the hips, lifts the front foot into a kick or raises the guard.
void AutoplayBot::PlanPose() {
  drags_.clear();
  AngleFight* fight = nullptr;
  CharController* player = PosingFighter(&fight);
  if (!player) return;
  auto circleOn = [&](const Ref<Transform>& bone) -> ScreenGoFollow* {
    for (ScreenGoFollow* c : circles_)
      if (bone && c->myTargetJoint == bone.get()) return c;
    return nullptr;
  };
  const Transform& root = player->transform();
  auto plan = [&](const Ref<Transform>& bone, Vector3 world) {
    if (ScreenGoFollow* c = circleOn(bone))
      drags_.push_back({Ref<ScreenGoFollow>(c), world, static_cast<int>(Uniform(12.0f, 30.0f))});
  };
  if (Chance(0.4f))
    plan(player->jointsData.hips, root.TransformPoint({0.0f, Uniform(0.82f, 0.95f), Uniform(-0.1f, 0.3f)}));
  if (const Transform* elbow = player->jointsData.rightElbowEffector.get()) {
    const float forearm = Uniform(0.25f, 0.45f);
    const float aim = AimPitch(*fight, *player, elbow->position(), forearm + WeaponReach(*player));
    const float pitch = Mathf::Clamp(aim + Uniform(-12.0f, 12.0f), -55.0f, 65.0f) * Mathf::Deg2Rad;
    const Vector3 along = root.TransformDirection({0.0f, std::sin(pitch), std::cos(pitch)});
    plan(player->jointsData.rightWrist, elbow->position() + along * forearm);
  }
  if (Chance(0.3f))
    plan(player->jointsData.leftWrist, root.TransformPoint({-0.22f, Uniform(1.2f, 1.5f), Uniform(0.1f, 0.35f)}));
  if (Chance(0.2f))
    plan(player->jointsData.leftFoot, root.TransformPoint({-0.12f, Uniform(0.4f, 0.9f), Uniform(0.4f, 0.75f)}));
}

// The pitch, in degrees, that brings the weapon's tip first onto the opponent's body as both
// charge: each of its parts, as it stands posed, is met as soon as the gap left between it and
// the player's elbow is what the weapon reaches forward at that part's height, so a part that
// stands out is worth aiming down or up at only while the reach that costs is less than it
// stands out by. Level while no part shows.
float ThrustPitch(const std::vector<Vector3>& parts, Vector3 opponent, Vector3 player, Vector3 elbow, float reach) {
  Vector3 toward = player - opponent;
  toward.y = 0;
  if (reach <= 0.0f || toward.SqrMagnitude() < 1e-6f) return 0.0f;
  toward = toward.Normalized();
  float best = -INFINITY, pitch = 0.0f;
  for (const Vector3& at : parts) {
    const float rise = Mathf::Clamp((at.y - elbow.y) / reach, -0.9f, 0.9f);
    const float met = Vector3::Dot(at - opponent, toward) + reach * std::sqrt(1.0f - rise * rise);
    if (met > best) {
      best = met;
      pitch = std::asin(rise) * Mathf::Rad2Deg;
    }
  }
  return pitch;
}

float AutoplayBot::AimPitch(const AngleFight& fight, const CharController& player, Vector3 elbow, float reach) {
  const CharController* opponent = fight.opponent.get();
  if (!opponent) return 0.0f;
  partsAt_.clear();
  opponent->gameObject().GetComponentsInChildren(volumes_);
  for (const HitterKavro* part : volumes_)
    if (!part->hitter) partsAt_.push_back(part->transform().position());
  return ThrustPitch(partsAt_, opponent->transform().position(), player.transform().position(), elbow, reach);
}

// How far the weapon in the fighter's hand reaches past the wrist: twice the distance to the
// middle of its striking edge.
float AutoplayBot::WeaponReach(const CharController& player) {
  const Transform* wrist = player.jointsData.rightWrist.get();
  if (!wrist) return 0.8f;
  player.gameObject().GetComponentsInChildren(volumes_);
  for (const HitterKavro* part : volumes_)
    if (part->hitter && part->hitEffect) return 2.0f * (part->transform().position() - wrist->position()).Magnitude();
  return 0.8f;
}

// The random style: one to four circles, each dragged to any point within the fighter's reach.
void AutoplayBot::PlanRandomPose() {
  CharController* player = PosingFighter();
  if (!player) return;
  if (circles_.empty()) return;
  const Transform& root = player->transform();
  const int count = 1 + static_cast<int>(Uniform(0.0f, 3.999f));
  for (int i = 0; i < count; ++i) {
    const auto pick = static_cast<std::size_t>(Uniform(0.0f, static_cast<float>(circles_.size()) - 0.001f));
    const Vector3 to = root.TransformPoint({Uniform(-0.6f, 0.6f), Uniform(0.1f, 2.0f), Uniform(-0.4f, 0.8f)});
    drags_.push_back({Ref<ScreenGoFollow>(circles_[pick]), to, static_cast<int>(Uniform(8.0f, 30.0f))});
  }
}

bool AutoplayBot::Drag() {
  DragPlan& d = drags_.front();
  if (dragFrame_ == 0) {
    input_.MovePointer(dragFrom_);
    input_.PressPointer(0);
  } else if (dragFrame_ <= d.frames) {
    const float t = static_cast<float>(dragFrame_) / static_cast<float>(d.frames);
    input_.MovePointer(dragFrom_ + (dragTo_ - dragFrom_) * t);
  } else {
    input_.ReleasePointer(0);
    drags_.erase(drags_.begin());
    dragFrame_ = -1;
    waitSeconds_ = Uniform(0.3f, 0.7f);
    return true;
  }
  ++dragFrame_;
  return true;
}

// The random style's stick: any direction and push for a fraction of a second to a second and a
// half, now and then let go.
void AutoplayBot::SteerRandomly() {
  UiHandler* ui = UiHandler::Instance();
  Joystick* stick = ui->general.joystick ? ui->general.joystick->GetComponentInChildren<Joystick>() : nullptr;
  if (!stick) {
    ReleaseStick();
    return;
  }
  steerSeconds_ -= Time::deltaTime;
  if (steerSeconds_ <= 0) {
    randomStick_ = Chance(0.2f) ? Vector2{} : Vector2{Uniform(-1.0f, 1.0f), Uniform(-1.0f, 1.0f)};
    steerSeconds_ = Uniform(0.2f, 1.5f);
  }
  if (randomStick_.x == 0.0f && randomStick_.y == 0.0f) {
    ReleaseStick();
    return;
  }
  driver_.HoldJoystick(*stick, randomStick_);
  holding_ = true;
}

// ---------------------------------------------------------------------------------------------
// The buyer

namespace {

// The cheapest upgrade of the three buttons the coins can pay (the leftmost of equal prices).
Button* CheapestUpgrade(const std::array<const Ref<Button>*, 3>& buttons, int coins, int* cheapest) {
  Button* best = nullptr;
  int bestPrice = INT_MAX;
  *cheapest = INT_MAX;
  for (const Ref<Button>* b : buttons) {
    if (!ShownButton(*b)) continue;
    const UpgradeItemInfo* info = (*b)->GetComponent<UpgradeItemInfo>();
    const std::optional<int> price = info ? NumberOn(info->upgradeII.priceTxt.get()) : std::nullopt;
    if (!price) continue;
    *cheapest = std::min(*cheapest, *price);
    if (*price <= coins && *price < bestPrice) {
      best = b->get();
      bestPrice = *price;
    }
  }
  return best;
}

}  // namespace

// Before each fight the buyer waits for the coin counter to settle, then spends what it shows,
// one purchase at a time, on the cheapest thing it can afford that counts in the fight ahead:
// in the fist-fight menu the upgrades of its panel; in the ninja menu the upgrades of its popup;
// in the pose-fight menu the popup's upgrades and the shop's fighters (whose own weapons it then
// fights with), the cheaper first. A popup it has looked into at one balance it opens again only
// when the balance reaches the cheapest price it saw there.
bool AutoplayBot::Shop() {
  UiHandler* ui = UiHandler::Instance();
  Text* counter = CoinCounter();
  const std::optional<int> shown = NumberOn(counter);
  if (!shown) return false;
  if (counter->text != lastCoinsLabel_) {
    lastCoinsLabel_ = counter->text;
    waitSeconds_ = kReactionSeconds;
    return true;
  }
  const int coins = *shown;

  auto& shop = ui->skinAndStore;
  if (Shown(shop.targetPopup)) {
    if (!shopping_) return false;
    Button* best = nullptr;
    int bestPrice = INT_MAX, cheapest = INT_MAX;
    bool locked = false;
    for (const Ref<CharacterBuyConfig>& entry : ui->characterBuyConfigs) {
      CharacterBuyConfig* c = entry.get();
      if (!c || !c->gameObject().activeInHierarchy()) continue;
      locked |= Shown(c->itemConfig.lockedImg);
      if (!ShownButton(c->itemConfig.buyBtn)) continue;
      const std::optional<int> price = NumberOn(c->itemConfig.priceTxt.get());
      if (!price) continue;
      cheapest = std::min(cheapest, *price);
      if (*price <= coins && *price < bestPrice) {
        best = c->itemConfig.buyBtn.get();
        bestPrice = *price;
      }
    }
    if (best && Tap(best)) return true;
    // Nothing more to buy at this balance: it remembers the cheapest price it saw. A locked
    // fighter too dear for the balance may show its advert button instead of its price.
    if (cheapest != INT_MAX || !locked) cheapestFighterSeen_ = cheapest;
    shopCoinsSeen_ = coins;
    if (Tap(shop.closeBtn.get())) shopping_ = false;
    return true;
  }
  shopping_ = false;

  auto& popup = ui->upgradesPopup;
  if (Shown(popup.targetPopup)) {
    if (!upgrading_) return false;
    int cheapest = INT_MAX;
    Button* best = CheapestUpgrade({&popup.healthBtn, &popup.damageBtn, &popup.earningBtn}, coins, &cheapest);
    if (best && Tap(best)) return true;
    cheapestUpgradeSeen_ = cheapest;
    upgradeCoinsSeen_ = coins;
    if (Tap(popup.closeBtn.get())) upgrading_ = false;
    return true;
  }
  upgrading_ = false;

  const auto& menu = ui->mainUiPanel;
  if (menu.playBtn && menu.playBtn->gameObject().activeInHierarchy()) {
    if (!menu.upgradeP || !menu.upgradeP->gameObject().activeInHierarchy()) return false;
    int cheapest = INT_MAX;
    Button* best =
        CheapestUpgrade({&menu.healthUpgradeBtn, &menu.damageUpgradeBtn, &menu.earningUpgradeBtn}, coins, &cheapest);
    return best && Tap(best);
  }
  const bool pose = menu.playBtnAngleFight && menu.playBtnAngleFight->gameObject().activeInHierarchy();
  const bool ninja = menu.playBtnNinjaFight && menu.playBtnNinjaFight->gameObject().activeInHierarchy();
  if (!pose && !ninja) return false;
  const bool upgrades = ShownButton(menu.upgradesBtn) && coins != upgradeCoinsSeen_ && coins >= cheapestUpgradeSeen_;
  const bool fighters = pose && coins != shopCoinsSeen_ && coins >= cheapestFighterSeen_;
  // Before a pose fight a fighter it can afford comes first: its weapons are what that fight is
  // fought with, while the popup's upgrades pay off in other fights or over many.
  if (fighters) {
    if (!Tap(menu.skinBtn.get())) return false;
    shopping_ = true;
    return true;
  }
  if (upgrades) {
    if (!Tap(menu.upgradesBtn.get())) return false;
    upgrading_ = true;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// What decided the fight

void AutoplayBot::WatchFight() {
  if (!fight_ || fight_->outcome.empty()) return;
  if (fight_->mode == "angle")
    WatchPoseFight();
  else if (fight_->mode == "ninja") {
    // The parts are counted as the fight starts and at its knock-out: what is cut after the
    // knock-out decided nothing.
    if (!fight_->endTime && (opponents_.empty() || !GameManager::startGame)) WatchNinjaFight();
  } else if (fight_->endTime && fight_->decided.empty())
    fight_->decided = "ko";
}

// The first blow of the charge decides the bout. A blade's strike shows as sparks where it
// landed: the struck part is the other fighter's part under them. A kick shows none: when the
// charge stops short of its end with no sparks, it is the foot nearest a part of the other
// fighter. A charge that runs its full length decided nothing.
void AutoplayBot::WatchPoseFight() {
  if (!fight_->decided.empty()) return;
  GameManager* gm = GameManager::Instance();
  AngleFight* fight = gm->currentAngleFight ? gm->currentAngleFight->GetComponent<AngleFight>() : nullptr;
  CharController* fighters[2] = {fight ? fight->player.get() : nullptr, fight ? fight->opponent.get() : nullptr};
  if (!fighters[0] || !fighters[1]) return;
  if (!chargeStart_) {
    if (!GameManager::startKavroFight) return;
    chargeStart_ = Time::time;
    sparks_.clear();
    for (CharController* f : fighters) {
      f->gameObject().GetComponentsInChildren(volumes_);
      for (HitterKavro* k : volumes_)
        if (k->hitter && k->hitEffect) sparks_.emplace_back(Ref<HitterKavro>(k), k->hitEffect->plays);
    }
    return;
  }
  auto nearestPart = [&](const CharController& on, Vector3 at, float& best) -> std::string {
    std::string name;
    on.gameObject().GetComponentsInChildren(volumes_);
    for (HitterKavro* k : volumes_) {
      if (k->hitter) continue;
      const float d = (k->transform().position() - at).SqrMagnitude();
      if (d < best) {
        best = d;
        name = k->gameObject().name;
      }
    }
    return name;
  };
  for (const auto& [striker, plays] : sparks_) {
    const HitterKavro* k = striker.get();
    if (!k || !k->hitEffect || k->hitEffect->plays == plays) continue;
    float best = INFINITY;
    const CharController& other = k->isPlayer ? *fighters[1] : *fighters[0];
    fight_->decided = "weapon>" + nearestPart(other, k->hitEffect->origin, best);
    return;
  }
  if (GameManager::startKavroFight) return;
  if (Time::time - *chargeStart_ >= AngleFight::kRunSeconds - 0.05) {
    fight_->decided = "none";
    return;
  }
  float best = INFINITY;
  std::string kick = "unseen";
  for (int side = 0; side < 2; ++side) {
    fighters[side]->gameObject().GetComponentsInChildren(volumes_);
    // The feet: striking parts without sparks. Copied out, as the search below reuses the list.
    std::vector<std::pair<std::string, Vector3>> feet;
    for (HitterKavro* k : volumes_)
      if (k->hitter && !k->hitEffect) feet.emplace_back(k->gameObject().name, k->transform().position());
    for (const auto& [name, at] : feet) {
      const float before = best;
      const std::string part = nearestPart(*fighters[1 - side], at, best);
      if (best < before) kick = name + ">" + part;
    }
  }
  fight_->decided = kick;
}

// The opponents' parts that can still be struck, counted from the fight's start: a cut limb
// drops out of the fight for good, a knocked-out body keeps its parts.
void AutoplayBot::WatchNinjaFight() {
  GameManager* gm = GameManager::Instance();
  for (const Ref<NinjaExtension>& e : gm->enemyExtensions) {
    NinjaExtension* enemy = e.get();
    if (!enemy) continue;
    enemy->gameObject().GetComponentsInChildren(partsScratch_, true);
    const auto parts = static_cast<int>(std::count_if(partsScratch_.begin(), partsScratch_.end(),
                                                      [](const HitObjectNinja* h) { return !h->myInfo.hitter; }));
    auto seen =
        std::find_if(opponents_.begin(), opponents_.end(), [&](const Opponent& o) { return o.fighter.get() == enemy; });
    if (seen == opponents_.end())
      opponents_.push_back({Ref<NinjaExtension>(enemy), parts, parts});
    else
      seen->partsNow = parts;
  }
  int cuts = 0;
  for (const Opponent& o : opponents_) cuts += std::max(0, o.parts - o.partsNow);
  fight_->decided = "cuts:" + std::to_string(cuts);
}

std::optional<float> AutoplayBot::PlayerHealth() const {
  GameManager* gm = GameManager::Instance();
  const HealthInformation* health = nullptr;
  if (fight_->mode == "ninja") {
    if (const NinjaHandController* p = gm->currentNinjaPlayer.get()) health = &p->myHealthInfo;
  } else if (fight_->mode == "ragdoll") {
    if (const PlayerController* p = gm->currentLevelData.currentPlayers.playerDataRagdoll.playerController.get())
      health = &p->myHealthInfo;
  }
  if (!health) return std::nullopt;
  return std::max(0.0f, health->myHealth);
}

void AutoplayBot::ReleaseStick() {
  if (!holding_) return;
  driver_.ReleaseJoystick();
  holding_ = false;
}

void AutoplayBot::Report() {
  const Fight& f = *fight_;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", f.endTime ? *f.endTime - f.startTime : 0.0);
  ++reported_;
  (f.outcome == "win" ? wins_ : losses_)++;
  std::string puppet;
  if (f.mode == "ninja" && swing_.steps() > 0) {
    char line[96];
    std::snprintf(line, sizeof line, " body_turn=%.0f hand_turn=%.0f chest_above=%.3f", swing_.bodyTurnDegrees(),
                  swing_.handTurnDegrees(), swing_.chestAboveShare());
    puppet = line;
    ++puppets_;
    if (swing_.loopedFullCircle()) ++puppetsLooped_;
    swingSteps_ += swing_.steps();
    swingAbove_ += swing_.aboveSteps();
  }
  char health[32] = "none";
  if (f.playerHealth) std::snprintf(health, sizeof health, "%.1f", *f.playerHealth);
  Store& store = Store::Get();
  int unlocked = 0;
  for (const Ref<CharacterBuyConfig>& entry : UiHandler::Instance()->characterBuyConfigs)
    if (entry) unlocked += store.GetInt(SharedPref::Family(SharedPref::CharacterUnlock, entry->itemConfig.index)) == 1;
  const std::string upgrades = std::to_string(store.GetInt(SharedPref::HealthLevel, 1)) + "/" +
                               std::to_string(store.GetInt(SharedPref::DamageLevel, 1)) + "/" +
                               std::to_string(store.GetInt(SharedPref::EarningLevel, 1));
  report("fight=" + std::to_string(reported_) + " level=" + std::to_string(f.level) + " mode=" + f.mode +
         " outcome=" + f.outcome + " seconds=" + seconds + " coins=" + std::to_string(store.GetInt(SharedPref::Coins)) +
         " bot=" + BotStyleName(style_) + " player_health=" + health +
         " decided=" + (f.decided.empty() ? "unseen" : f.decided) + " upgrades=" + upgrades +
         " fighter=" + std::to_string(store.GetInt(SharedPref::CurrentCharacterIndex)) +
         " fighters=" + std::to_string(unlocked) + puppet);
  fight_.reset();
  lastProgress_ = Time::unscaledTime;
  if (reported_ >= fights_) {
    done_ = true;
    Summarize();
    if (finished) finished(0);
  }
}

void AutoplayBot::Summarize() {
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
  char times[96];
  std::snprintf(times, sizeof times, " game_seconds=%.2f wall_seconds=%.2f", Time::time, wall);
  std::string puppets;
  if (puppets_ > 0) {
    char line[96];
    std::snprintf(line, sizeof line, " puppets=%d looped=%d chest_above=%.3f", puppets_, puppetsLooped_,
                  swingSteps_ > 0 ? static_cast<double>(swingAbove_) / static_cast<double>(swingSteps_) : 0.0);
    puppets = line;
  }
  // The fight lines give the stored Level, which counts from 0; the menu shows it plus one.
  report("autoplay fights=" + std::to_string(reported_) + " wins=" + std::to_string(wins_) + " losses=" +
         std::to_string(losses_) + times + puppets + " (level= is the stored Level, from 0; the screen shows it + 1)");
}

}  // namespace rb
