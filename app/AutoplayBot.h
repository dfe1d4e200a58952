// The autoplay bot: plays the game as a person would, through the real UI and the on-screen
// joystick only. It accepts the privacy notice, taps play when a menu shows, steers the
// player's fighter at the opponent (closing in, backing off now and then), takes the plain or
// the claimed reward on the win screen, continues on the lose screen, closes popups, waits out
// or closes adverts, and ends the run after a given number of fights.
//
// In a pose fight it picks one of the three weapons (now and then the coin or the advert one),
// looks at the opponent's pose and drags some of the joint circles with the pointer into an
// answer to it: the weapon aimed at the part of the opponent's body it would meet first, with a
// person's unsteady hand (so some charges still fall short), and presses the confirm button.
//
// It plays in one of five styles (BotStyle): the player above; a buyer, who plays the same way
// and spends its coins in the menus; an idle one, who only presses what starts and confirms a
// fight; a random one, whose stick and drags go anywhere; and a rusher, the player who in the
// fist fight holds the stick towards the opponent all along.
//
// It only looks at the scene (what a player sees: panels, buttons, where the fighters stand,
// the advert on screen) and acts through the input queue: taps land on a button only when a
// finger at its centre would reach it, and nothing here calls a game method or sets a flag.
// After each fight it reports one line: fight number, level, mode, outcome, game seconds of
// the fight and the coin balance once the screen has closed, then the style, the player's
// health left, what decided the fight, the upgrade levels, the fighter in use and the fighters
// unlocked (a ninja fight adds how far the puppet's body and hand turned and the share of steps
// with its chest above the hand); when it stops, one closing line with the fights, wins,
// losses, the run's game seconds and its wall-clock seconds.
//
// Ownership: a component on its own scene object; the runtime owns the input it writes to.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ui/InputState.h"
#include "engine/ui/UiDriver.h"
#include "game/ninja/PuppetSwing.h"
#include "platform/Ads.h"
#include "platform/Engine.h"

namespace rb {

class AngleFight;
class Button;
class CharController;
class HitObjectNinja;
class HitterKavro;
class Joystick;
class NinjaExtension;
class ScreenGoFollow;

// How the bot plays. Every style acts through the UI only.
//  player: walks at the opponent, strikes with the blade, answers the opponent's pose.
//  buyer:  the player, who also buys the cheapest upgrade it can afford in the fist-fight menu
//          and the cheapest fighter it can afford in the pose-fight menu.
//  idle:   presses play and confirm and takes the free weapon; never touches the stick or a
//          circle, never claims an advert's reward.
//  random: holds the stick any way for a while, drags circles anywhere, picks any weapon.
//  rusher: the player, but in the fist fight it holds the stick towards the opponent all along.
enum class BotStyle { player, buyer, idle, random, rusher };
std::optional<BotStyle> BotStyleFromName(std::string_view name);
const char* BotStyleName(BotStyle style);

// The pitch, in degrees above the level, of a thrust from `elbow` reaching `reach` that meets
// first, as the two fighters close in, one of the opponent's struck parts at `parts` (world
// points; the opponent stands at `opponent`, the player at `player`). Level with no parts.
float ThrustPitch(const std::vector<Vector3>& parts, Vector3 opponent, Vector3 player, Vector3 elbow, float reach);

class AutoplayBot : public Component {
 public:
  AutoplayBot(InputState& input, int fights, std::uint64_t seed, BotStyle style = BotStyle::player);

  // Receives each fight's report line (standard output by default).
  std::function<void(const std::string&)> report;
  // Called once the last fight is reported, or with 1 when the game stops making progress.
  std::function<void(int exitCode)> finished;

  // No fight begun or ended for this many seconds means the game is stuck.
  static constexpr double kStuckSeconds = 600.0;
  // Real seconds a person takes between noticing something and tapping it.
  static constexpr float kReactionSeconds = 0.35f;
  // The fist fight's spacing a skilful player keeps, between the fighters' roots: the end of the
  // fists' reach; how far off its eye may be, and how far off it lets the spacing drift.
  static constexpr float kFistSpacing = 1.05f;
  static constexpr float kFistSpacingError = 0.05f;
  static constexpr float kFistSpacingSlack = 0.05f;
  // Real seconds after a tap on play that started no fight before tapping again.
  static constexpr double kRetapSeconds = 1.5;

  int fightsReported() const { return reported_; }
  BotStyle style() const { return style_; }

  void Update() override;
  // Follows the puppet's swing in a ninja fight, step by step.
  void FixedUpdate() override;

 private:
  enum class Steer { Close, BackOff, Hold };
  struct Fight {
    int level = 0;
    std::string mode;
    double startTime = 0.0;
    double tapTime = 0.0;               // engine time of the tap on play
    std::optional<double> endTime;      // game time of the knock-out
    std::string outcome;                // "win" or "lose" once a screen shows it
    std::optional<float> playerHealth;  // at the knock-out; none in a pose fight
    std::string decided;                // what ended it, once seen
  };

  bool HandleAdvert();
  bool HandlePopups();
  bool HandleOutcomeScreens();
  bool HandleMenu();
  void SteerFighter();
  void SteerNinja();
  // The pose fight's turn: weapon, pose, confirm. True while it has something to do.
  bool PoseFighter();
  bool ChooseWeapon();
  CharController* PosingFighter(AngleFight** level = nullptr);
  void PlanPose();
  void PlanRandomPose();
  float AimPitch(const AngleFight& fight, const CharController& player, Vector3 elbow, float reach);
  float WeaponReach(const CharController& player);
  bool Drag();
  void ReleaseStick();
  void SteerRandomly();
  // The buyer's turn in a menu, before play: true while it is buying or about to.
  bool Shop();
  // What the fight shows as it ends: the blow of a pose fight, the limbs cut off in a ninja
  // fight, the player's health at the knock-out.
  void WatchFight();
  void WatchPoseFight();
  void WatchNinjaFight();
  std::optional<float> PlayerHealth() const;
  // Taps the button if a finger at its centre would reach it; true when the tap was queued.
  bool Tap(Button* button);
  void Report();
  void Summarize();
  float Uniform(float lo, float hi);
  bool Chance(float p) { return Uniform(0.0f, 1.0f) < p; }

  UiDriver driver_;
  int fights_;
  BotStyle style_;
  std::mt19937_64 rng_;
  int reported_ = 0;
  int wins_ = 0, losses_ = 0;
  std::chrono::steady_clock::time_point wallStart_;
  bool done_ = false;
  float waitSeconds_ = 0.0f;  // real seconds before the next tap
  std::optional<Fight> fight_;
  bool claimTried_ = false;           // this win screen's claim was tried once
  std::optional<bool> closeAdEarly_;  // decided once per advert
  ShownAdvert shownAd_;               // read every frame an advert shows; kept for its storage
  Steer steer_ = Steer::Close;
  float steerSeconds_ = 0.0f;  // game seconds left in the current steering mode
  bool holding_ = false;
  double lastProgress_ = 0.0;  // engine time of the last fight start, end or report

  // One drag of a joint circle: pressed at its centre, moved to `to` over some frames, released.
  struct DragPlan {
    Ref<ScreenGoFollow> circle;
    Vector3 target;  // where the joint should go, in the world
    int frames = 0;  // frames the move takes
  };
  InputState& input_;
  // Both kept with room for a whole pose, so that planning one takes no heap block.
  std::vector<DragPlan> drags_;
  std::vector<ScreenGoFollow*> circles_;  // the joint circles on screen, while planning
  bool posePlanned_ = false;
  int dragFrame_ = -1;  // -1: no drag under way
  Vector2 dragFrom_, dragTo_;
  int weaponTries_ = 0;

  // The ninja puppet over the current fight, and over the run.
  PuppetSwing swing_;
  int puppets_ = 0, puppetsLooped_ = 0;
  long swingSteps_ = 0, swingAbove_ = 0;

  // The random style's stick: where it is pushed and for how long more.
  Vector2 randomStick_{};

  // The buyer: the shop popup is its own while open; the coin counter it last read there and the
  // cheapest locked fighter it saw, so it only looks again once it might afford one.
  bool shopping_ = false;
  int shopCoinsSeen_ = -1;
  int cheapestFighterSeen_ = 0;
  // The same for the upgrades popup of the menus without an upgrade panel.
  bool upgrading_ = false;
  int upgradeCoinsSeen_ = -1;
  int cheapestUpgradeSeen_ = 0;
  std::string lastCoinsLabel_;

  // Watching a pose fight's charge: its start, whether it is under way, and the spark counts of
  // every striking part when it began. Watching a ninja fight: each opponent's struck parts at
  // the start and now (a cut part drops out of the fight).
  std::optional<double> chargeStart_;
  std::vector<std::pair<Ref<HitterKavro>, std::uint32_t>> sparks_;
  std::vector<HitterKavro*> volumes_;
  std::vector<Vector3> partsAt_;
  struct Opponent {
    Ref<NinjaExtension> fighter;
    int parts = 0, partsNow = 0;
  };
  std::vector<Opponent> opponents_;
  std::vector<HitObjectNinja*> partsScratch_;
};

}  // namespace rb
