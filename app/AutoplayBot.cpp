#include "app/AutoplayBot.h"

#include <cmath>
#include <cstdio>

#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/ninja/NinjaAI.h"
#include "game/ninja/NinjaHandController.h"
#include "game/posefight/AngleFight.h"
#include "game/posefight/CharController.h"
#include "game/posefight/ScreenGoFollow.h"
#include "game/ragdoll/EnemyAI.h"
#include "game/ragdoll/PlayerController.h"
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

}  // namespace

AutoplayBot::AutoplayBot(InputState& input, int fights, std::uint64_t seed)
    : driver_(input),
      fights_(fights),
      rng_(seed ^ 0x9e3779b97f4a7c15ull),
      wallStart_(std::chrono::steady_clock::now()),
      input_(input) {
  drags_.reserve(8);
  circles_.reserve(32);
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
    Log::Error("Autoplay: nothing has happened for " + std::to_string(static_cast<int>(kStuckSeconds)) +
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
  if (fight_ && !fight_->endTime && fight_->outcome == "running" && !GameManager::startGame) {
    fight_->endTime = Time::time;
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
  if (Shown(ui->skinAndStore.targetPopup)) return Tap(ui->skinAndStore.closeBtn.get());
  return false;
}

bool AutoplayBot::HandleOutcomeScreens() {
  UiHandler* ui = UiHandler::Instance();
  const bool win = Shown(ui->winPopup.targetPanel);
  const bool lose = Shown(ui->losePopup.targetPanel);
  if (fight_ && fight_->endTime && (win || lose)) fight_->outcome = win ? "win" : "lose";

  if (win) {
    Button* claim = ui->winPopup.claimBtn.get();
    if (!claimTried_ && claim && claim->IsInteractable()) {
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

  steerSeconds_ -= Time::deltaTime;
  if (steerSeconds_ <= 0) {
    if (distance < 3.0f && Chance(0.3f)) {
      steer_ = Steer::BackOff;
      steerSeconds_ = Uniform(0.4f, 1.2f);
    } else if (Chance(0.15f)) {
      steer_ = Steer::Hold;
      steerSeconds_ = Uniform(0.3f, 0.8f);
    } else {
      steer_ = Steer::Close;
      steerSeconds_ = Uniform(1.5f, 4.0f);
    }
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
  // Mostly the free weapon; now and then the one for coins or the one for an advert, and after
  // a try that gave nothing, more and more surely the free one.
  const float roll = Uniform(0.0f, 1.0f) + 0.3f * static_cast<float>(weaponTries_);
  Button* pick = roll < 0.25f ? sel.videoWeapon.get() : roll < 0.5f ? sel.coinWeapon.get() : sel.simpleWeapon.get();
  ++weaponTries_;
  if (!Tap(pick)) Tap(sel.simpleWeapon.get());
  waitSeconds_ = kReactionSeconds + Uniform(0.2f, 0.8f);
  return true;
}

// Points the weapon hand's forearm in a direction of its own choosing, from well below the
// level to well above it (the elbow holds where the stance has it, so the hand swings round it
// and the weapon goes on in line with the forearm): a level thrust reaches the opponent, a
// high or low one may miss. Sometimes it leans in with the hips, lifts the front foot into a
// kick or raises the guard.
void AutoplayBot::PlanPose() {
  drags_.clear();
  GameManager* gm = GameManager::Instance();
  AngleFight* fight = gm->currentAngleFight ? gm->currentAngleFight->GetComponent<AngleFight>() : nullptr;
  CharController* player = fight ? fight->player.get() : nullptr;
  if (!player) return;
  UiHandler* ui = UiHandler::Instance();
  circles_.clear();
  for (auto& c : ui->sPOutlines)
    if (c && c->gameObject().activeInHierarchy()) circles_.push_back(c.get());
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
    const float pitch = Uniform(-55.0f, 65.0f) * Mathf::Deg2Rad;
    const Vector3 along = root.TransformDirection({0.0f, std::sin(pitch), std::cos(pitch)});
    plan(player->jointsData.rightWrist, elbow->position() + along * Uniform(0.25f, 0.45f));
  }
  if (Chance(0.3f))
    plan(player->jointsData.leftWrist, root.TransformPoint({-0.22f, Uniform(1.2f, 1.5f), Uniform(0.1f, 0.35f)}));
  if (Chance(0.2f))
    plan(player->jointsData.leftFoot, root.TransformPoint({-0.12f, Uniform(0.4f, 0.9f), Uniform(0.4f, 0.75f)}));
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
    swingAbove_ += static_cast<long>(std::lround(swing_.chestAboveShare() * swing_.steps()));
  }
  report("fight=" + std::to_string(reported_) + " level=" + std::to_string(f.level) + " mode=" + f.mode +
         " outcome=" + f.outcome + " seconds=" + seconds +
         " coins=" + std::to_string(Store::Get().GetInt(SharedPref::Coins)) + puppet);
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
