// Builds the fist-fight fighters: the invisible animated skeleton, the physical body that follows
// it, the hit parts and reactions, the overhead health bar and name label, the guns.
#include "content/RagdollFighter.h"

#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "content/AssetSchema.h"
#include "content/EmbeddedAssets.h"
#include "content/FighterAnimations.h"
#include "content/FighterParts.h"
#include "content/MeshPart.h"
#include "game/ragdoll/AnimCopier.h"
#include "game/ragdoll/Balance.h"
#include "game/ragdoll/EnemyAI.h"
#include "game/ragdoll/HitEnabler.h"
#include "game/ragdoll/HitObject.h"
#include "game/ragdoll/OverheadSpacing.h"
#include "game/ragdoll/PlayerController.h"
#include "game/ragdoll/Reaction.h"
#include "game/ragdoll/ReactionHandler.h"
#include "game/ui/UiLookAtCam.h"
#include "platform/Physics.h"
#include "platform/Ui.h"

namespace rb {

namespace {

using B = HumanBodyBones;

// ---------------------------------------------------------------------------------------------
// Materials: one shared instance per colour and finish.

std::shared_ptr<const Material> SharedMaterial(const std::string& name, Color color, float smoothness = 0.35f,
                                               Color emission = Color::Clear()) {
  using Key = std::tuple<std::string, float, float, float, float, float, float, float, float>;
  static std::map<Key, std::shared_ptr<const Material>> cache;
  const Key key{name, color.r, color.g, color.b, color.a, smoothness, emission.r, emission.g, emission.b};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto m = std::make_shared<Material>();
  m->name = name;
  m->color = color;
  m->smoothness = smoothness;
  m->emission = emission;
  return cache.emplace(key, m).first->second;
}

// ---------------------------------------------------------------------------------------------
// The body

// Sole: a capsule lying along the part's forward axis (radius, length), so that a shoe
// meeting a shin or the other shoe slides off its rounded sides.
enum class Shape { Box, Sphere, Capsule, Sole };
enum class Cloth { Skin, Shirt, Pants, Gloves, Shoes };
enum class Strike { None, Punch, Kick };

struct BodyPartDef {
  std::string name;
  B bone;
  int parent;  // index of the parent part; -1 hangs from the root
  Shape shape;
  Vector3 dims;    // box size; sphere (radius); capsule and sole (radius, height)
  Vector3 center;  // collider centre from the joint, in the part's space
  float massShare;
  Cloth cloth;
  Strike strike;
  BodyPartType reaction;  // None: the torso's spine reaction (Torso in the table)
};

// The parts in building order: the torso, then each limb's left chain followed by its right one.
// The table holds the torso and the left limbs; a right part is its left twin with the side
// swapped (every collider centre lies on the part's own axis). A part hangs from the part of its
// bone's parent bone, or from the root.
std::vector<BodyPartDef> BodyParts(const FighterDesign& d, const FighterProportions& p) {
  const float b = d.bulk;
  const float upperArm = p.upperArmLength, lowerArm = p.lowerArmLength, upperCap = upperArm + 0.02f;
  const float upperLeg = p.upperLegLength, lowerLeg = p.lowerLegLength;
  const float torsoBottom = p.spineLength + 0.04f;  // the pelvis box reaches up to the spine part
  struct Row {
    const char* name;
    B bone;
    Shape shape;
    Vector3 dims, center;
    float massShare;
    Cloth cloth;
    Strike strike;
    BodyPartType reaction;
  };
  using enum HumanBodyBones;
  constexpr Shape Box = Shape::Box, Ball = Shape::Sphere, Cap = Shape::Capsule, Sole = Shape::Sole;
  constexpr Cloth Skin = Cloth::Skin, Shirt = Cloth::Shirt, Pants = Cloth::Pants, Gloves = Cloth::Gloves,
                  Shoes = Cloth::Shoes;
  constexpr Strike No = Strike::None, Punch = Strike::Punch, Kick = Strike::Kick;
  constexpr BodyPartType Torso = BodyPartType::None, Arm = BodyPartType::TargetConfigurableJointArms,
                         Fore = BodyPartType::TargetConfigurableJointLowerArms,
                         Leg = BodyPartType::TargetConfigurableJointLegs;
  const float shoulders = (p.shoulderWidth + 0.02f) * b, chest = p.chestLength, ankle = 0.04f - p.ankleHeight;
  const Vector3 pelvisSize{0.30f * b, torsoBottom + 0.10f, 0.20f * b}, pelvisCentre{0, (torsoBottom - 0.10f) * 0.5f, 0};
  // clang-format off
  const Row torso[] = {
      {"Pelvis", Hips, Box, pelvisSize, pelvisCentre, 0.14f, Pants, No, Torso},
      {"Spine", Spine, Box, {0.28f * b, chest, 0.18f * b}, {0, chest * 0.5f, 0}, 0.12f, Shirt, No, Torso},
      {"Chest", Chest, Box, {shoulders, p.neckLength, 0.21f * b}, {0, p.neckLength * 0.5f, 0}, 0.20f, Shirt, No, Torso},
      {"Head", Neck, Ball, {0.12f, 0, 0}, {0, p.headLength + 0.06f, 0.01f}, 0.07f, Skin, No, Torso},
  };
  const Row leftLimbs[][3] = {
      {{"LeftUpperArm", LeftUpperArm, Cap, {0.05f * b, upperCap, 0}, {0, -upperArm * 0.5f, 0}, 0.03f, Shirt, No, Arm},
       {"LeftLowerArm", LeftLowerArm, Cap, {0.045f * b, lowerArm, 0}, {0, -lowerArm * 0.5f, 0}, 0.02f, Skin, No, Fore},
       {"LeftHand", LeftHand, Ball, {0.06f, 0, 0}, {0, -0.05f, 0}, 0.008f, Gloves, Punch, Torso}},
      {{"LeftUpperLeg", LeftUpperLeg, Cap, {0.075f * b, upperLeg, 0}, {0, -upperLeg * 0.5f, 0}, 0.10f, Pants, No, Leg},
       {"LeftLowerLeg", LeftLowerLeg, Cap, {0.06f * b, lowerLeg, 0}, {0, -lowerLeg * 0.5f, 0}, 0.05f, Pants, No, Leg},
       {"LeftFoot", LeftFoot, Sole, {0.04f, 0.24f, 0}, {0, ankle, 0.05f}, 0.015f, Shoes, Kick, Torso}},
  };
  // clang-format on
  std::vector<BodyPartDef> parts;
  auto add = [&parts](const Row& r, bool right) {
    constexpr std::string_view kLeft = "Left";
    const B bone = right ? FighterSkeleton::MirrorOf(r.bone) : r.bone;
    const B parentBone = FighterSkeleton::ParentOf(bone);
    int parent = -1;
    for (std::size_t i = 0; i < parts.size(); ++i)
      if (parts[i].bone == parentBone) parent = static_cast<int>(i);
    std::string name = right ? "Right" + std::string(std::string_view(r.name).substr(kLeft.size())) : r.name;
    parts.push_back(
        {std::move(name), bone, parent, r.shape, r.dims, r.center, r.massShare, r.cloth, r.strike, r.reaction});
  };
  for (const Row& r : torso) add(r, false);
  for (const auto& limb : leftLimbs)
    for (bool right : {false, true})
      for (const Row& r : limb) add(r, right);
  return parts;
}

// Where a bone sits below the skeleton's root in the rest pose (every rest rotation is identity).
Vector3 RestWorld(B bone, const FighterProportions& p) {
  Vector3 at;
  for (B b = bone; b != B::LastBone; b = FighterSkeleton::ParentOf(b)) at += FighterSkeleton::RestPosition(b, p);
  return at;
}

Color ClothColor(const FighterDesign& d, Cloth c) {
  switch (c) {
    case Cloth::Skin:
      return d.skin;
    case Cloth::Shirt:
      return d.shirt;
    case Cloth::Pants:
      return d.pants;
    case Cloth::Gloves:
      return d.gloves;
    case Cloth::Shoes:
      return d.shoes;
  }
  return Color::White();
}

using fighterparts::AddMesh;

// A child object that only shows something (no collider, so it adds nothing to the physics).
MeshRenderer* AddDetail(Transform& parent, const char* name, MeshShape shape, Vector3 size, Vector3 position,
                        std::shared_ptr<const Material> m) {
  GameObject* g = parent.gameObject().scene().CreateObject(name, &parent);
  g->transform().SetLocalPosition(position);
  return AddMesh(*g, shape, size, {}, std::move(m));
}

// A torso segment drawn as a pill lying across the body, filling its box but for the corners:
// where the hips, the waist and the chest bend against each other, box corners would stick out
// of the body. A capsule along the box's width, as deep as the box, stretched to its height.
MeshRenderer* AddTorsoMesh(GameObject& part, Vector3 box, Vector3 centre, std::shared_ptr<const Material> m) {
  GameObject* g = part.scene().CreateObject("TorsoShape", &part.transform());
  g->transform().SetLocalPosition(centre);
  g->transform().SetLocalRotation(Quaternion::Euler(0, 0, 90));  // the capsule's length along the width
  const float depth = std::max(box.z, 1e-3f);
  g->transform().SetLocalScale({box.y / depth, 1.0f, 1.0f});
  return AddMesh(*g, MeshShape::Capsule, {depth, std::max(box.x, depth), depth}, {}, std::move(m));
}

// A sole drawn as the capsule its collider is: turned from the mesh's length along y to the
// part's forward axis.
MeshRenderer* AddSoleMesh(GameObject& part, Vector3 dims, Vector3 centre, std::shared_ptr<const Material> m) {
  GameObject* g = part.scene().CreateObject("SoleShape", &part.transform());
  g->transform().SetLocalPosition(centre);
  g->transform().SetLocalRotation(Quaternion::Euler(90, 0, 0));
  return AddMesh(*g, MeshShape::Capsule, {2.0f * dims.x, dims.y, 2.0f * dims.x}, {}, std::move(m));
}

// The guns keep the layers their builder gave them: a shot must still reach its own shooter.
void SetLayerDeep(Transform& t, int layer) {
  if (t.gameObject().name == RagdollFighter::kGunHolder) return;
  t.gameObject().layer = layer;
  for (Transform* child : t.children()) SetLayerDeep(*child, layer);
}

// The drives: a part holds its pose against what hangs below it, so the spring grows with the
// mass it carries. The pelvis is held stiffly by the root.
constexpr float kSpringPerKilogram = 1500.0f;
constexpr float kDamperRatio = 0.01f;  // damper / spring, in seconds
constexpr float kPelvisSpring = 40000.0f;
// How far apart the two fighters' parts start their contacts. A swung fist or shin covers
// several times its own thickness in one physics step; found only once they overlap, it would
// land deep inside the other fighter before the contact pushed it out.
constexpr float kContactLookahead = 0.20f;
// Objects and components a fight may make while it runs, per fighter built.
constexpr std::size_t kLivesAhead = 64;

// ---------------------------------------------------------------------------------------------
// Overhead display and hit splash

void BuildOverhead(GameObject& root, CharacterExtension& fighter, Transform& head, float headTop) {
  Scene& scene = root.scene();
  GameObject* overhead = scene.CreateObject("Overhead", &root.transform());
  overhead->transform().SetPosition(head.position());
  overhead->AddComponent<Balance>()->body = &head.gameObject();
  auto* spacing = overhead->AddComponent<OverheadSpacing>();
  spacing->anchor = &head;
  spacing->preferLeft = fighter.isPlayer;  // the player's fighter starts on the left of the picture
  // Turned away from the camera, so the bar empties toward the left as seen.
  overhead->AddComponent<UiLookAtCam>()->reverse = true;

  Image* image = fighterparts::BuildHealthBar(overhead->transform(), headTop + 0.22f, fighter.isPlayer, SharedMaterial);

  fighter.myHealthInfo.myHealthShower = image;
  fighter.myHealthInfo.myNameTxt = fighterparts::BuildNameLabel(overhead->transform(), headTop + 0.36f);
}

// The sparks a struck part throws off when its reaction starts (the reaction shows it afresh).
GameObject* BuildHitParticle(GameObject& part, Vector3 centre) {
  GameObject* effect = part.scene().CreateObject("HitParticle", &part.transform());
  effect->SetActive(false);
  effect->transform().SetLocalPosition(centre);
  auto* burst = effect->AddComponent<ParticleBurst>();
  // On the real clock: the hit's slow motion would hold the splash still for seconds.
  burst->useUnscaledTime = true;
  burst->count = 20;
  burst->lifetime = 0.4f;
  burst->speedMin = 2.0f;
  burst->speedMax = 4.5f;
  burst->drag = 4.0f;
  burst->direction = Vector3::Up();
  burst->spreadDegrees = 110.0f;
  burst->sizeStart = 0.08f;
  burst->sizeEnd = 0.02f;
  burst->gravity = 6.0f;
  burst->colorStart = {1.0f, 0.92f, 0.45f, 1.0f};
  burst->colorEnd = {1.0f, 0.3f, 0.05f, 0.0f};
  burst->flashSize = 0.38f;
  burst->flashColor = {1.0f, 0.85f, 0.5f, 0.75f};
  return effect;
}

// Scene-wide pieces, made by PrepareScene and shared by every fighter of that scene.
Ref<Transform> turnForward;
Ref<Transform> turnBackward;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Designs

FighterProportions FighterDesign::Proportions() const {
  FighterProportions p;
  const float s = height;
  for (float* v : {&p.hipWidth, &p.upperLegLength, &p.lowerLegLength, &p.ankleHeight, &p.spineLength, &p.chestLength,
                   &p.neckLength, &p.headLength, &p.upperArmLength, &p.lowerArmLength, &p.shoulderDrop})
    *v *= s;
  p.shoulderWidth *= s * std::sqrt(bulk);
  p.hipWidth *= std::sqrt(bulk);
  return p;
}

FighterProportions FighterDesign::FistProportions() const {
  FighterDesign scaled = *this;
  scaled.height *= reach;
  return scaled.Proportions();
}

namespace {

// Reads the fields present in `v` over `d`.
std::optional<FighterDesign> ReadDesign(const json::Value& v, FighterDesign d, std::string* error) {
  if (!v.is_object()) {
    if (error) *error = "a fighter is not an object";
    return std::nullopt;
  }
  d.opponent.reset();
  d.name = json::Get<std::string>(v, "name", d.name);
  if (json::Has(v, "colors")) {
    const json::Value& c = v["colors"];
    d.skin = jsonread::Colour(c, "skin", d.skin);
    d.shirt = jsonread::Colour(c, "shirt", d.shirt);
    d.pants = jsonread::Colour(c, "pants", d.pants);
    d.gloves = jsonread::Colour(c, "gloves", d.gloves);
    d.shoes = jsonread::Colour(c, "shoes", d.shoes);
  }
  auto range = [&](const char* key, Vector2 fallback) {
    if (!json::Has(v, key)) return fallback;
    const json::Value& r = v[key];
    if (!r.is_array() || r.size() != 2 || !r[0].is_number() || !r[1].is_number()) return Vector2{-1.0f, -1.0f};
    return Vector2{r[0].get<float>(), r[1].get<float>()};
  };
  if (const char* key = jsonread::FirstOutOfRange(v, {{"height", &d.height, 0.6f, 1.5f},
                                                      {"reach", &d.reach, 0.5f, 1.5f},
                                                      {"bulk", &d.bulk, 0.6f, 1.6f},
                                                      {"mass", &d.mass, 20.0f, 200.0f},
                                                      {"health", &d.health, 1.0f, 10000.0f},
                                                      {"punchDamage", &d.punchDamage, 0.0f, 1000.0f},
                                                      {"kickDamage", &d.kickDamage, 0.0f, 1000.0f},
                                                      {"forwardSpeed", &d.forwardSpeed, 0.0f, 10.0f},
                                                      {"backwardSpeed", &d.backwardSpeed, 0.0f, 10.0f},
                                                      {"stopForcing", &d.stopForcing, 0.0f, 5.0f},
                                                      {"closeIn", &d.closeIn, 0.0f, 20.0f},
                                                      {"closestApproach", &d.closestApproach, 0.0f, 5.0f},
                                                      {"driveStrength", &d.driveStrength, 0.1f, 10.0f},
                                                      {"push", &d.push, 0.0f, 500.0f}})) {
    if (error) *error = d.name + ": '" + key + "' is out of range";
    return std::nullopt;
  }
  for (auto [key, out] : {std::pair{"waitBetAction", &d.waitBetAction}, std::pair{"waitBetIdle", &d.waitBetIdle},
                          std::pair{"waitBetMove", &d.waitBetMove}}) {
    *out = range(key, *out);
    if (!(out->x >= 0.0f && out->y >= out->x && out->y <= 60.0f)) {
      if (error) *error = d.name + ": '" + key + "' is not a range [shortest, longest] of seconds";
      return std::nullopt;
    }
  }
  // The opponent's template starts from the design and takes the values authored for it.
  if (json::Has(v, "opponent")) {
    const json::Value& o = v["opponent"];
    if (!o.is_object() || json::Has(o, "opponent")) {
      if (error) *error = d.name + ": 'opponent' is not an object of fighter values";
      return std::nullopt;
    }
    auto opponent = ReadDesign(o, d, error);
    if (!opponent) return std::nullopt;
    d.opponent = std::make_shared<const FighterDesign>(*opponent);
  }
  return d;
}

}  // namespace

std::optional<FighterDesign> FighterDesign::FromJson(const json::Value& v, std::string* error) {
  return ReadDesign(v, FighterDesign{}, error);
}

std::optional<FighterRoster> FighterRoster::FromJson(const json::Value& document, std::string* error) {
  if (!json::Has(document, "fighters") || !document["fighters"].is_array() || document["fighters"].empty()) {
    if (error) *error = "no \"fighters\" list";
    return std::nullopt;
  }
  FighterRoster roster;
  for (const json::Value& entry : document["fighters"]) {
    auto design = FighterDesign::FromJson(entry, error);
    if (!design) return std::nullopt;
    roster.fighters.push_back(*design);
  }
  return roster;
}

FighterRoster FighterRoster::Load(const std::filesystem::path& file) {
  std::string why;
  if (auto doc = json::ParseFile(file, &why)) {
    if (auto bad = schema::FirstFatal(schema::Fighters(), *doc))
      why = *bad;
    else if (auto roster = FromJson(*doc, &why))
      return *roster;
  }
  Log::Problem("Fighters from '" + file.string() + "' not usable (" + why + "); using the shipped fighters.");
  return Defaults();
}

FighterRoster FighterRoster::Defaults() {
  static const FighterRoster shipped = EmbeddedAssets::Read("fighters.json", FromJson);
  return shipped;
}

// ---------------------------------------------------------------------------------------------
// Templates

std::shared_ptr<const Material> RagdollFighter::DeadMaterial() {
  return SharedMaterial("DeadCharacter", {0.32f, 0.32f, 0.35f, 1.0f}, 0.1f);
}

void RagdollFighter::PrepareScene(Scene& scene) {
  // A fighter never pushes its own parts.
  Physics::IgnoreLayerCollision(kPlayerLayer, kPlayerLayer);
  Physics::IgnoreLayerCollision(kEnemyLayer, kEnemyLayer);

  // A turn-around turns the fighter's pivot from no rotation to the reference's world
  // rotation, so both references hold a half turn and stay put in the world.
  if (!turnForward || !turnBackward || &turnForward->gameObject().scene() != &scene) {
    GameObject* holder = scene.CreateObject("FighterTurnReferences");
    holder->hidden = true;
    holder->dontDestroyOnLoad = true;
    for (Ref<Transform>* slot : {&turnForward, &turnBackward}) {
      GameObject* ref = scene.CreateObject(slot == &turnForward ? "TurnForward" : "TurnBackward", &holder->transform());
      ref->hidden = true;
      ref->transform().SetRotation(Quaternion::Euler(0, 180, 0));
      *slot = &ref->transform();
    }
  }

  // The reaction poses a struck limb is yanked toward for a moment: strong drives toward a
  // rotation away from where the limb is, as disabled template joints.
  Reaction* reaction = Reaction::Instance();
  if (reaction->TemplateFor(BodyPartType::TargetConfigurableJointArms)) return;
  reaction->bodyPartConfigJoints.clear();
  reaction->FillEmptyList();
  for (BodyPartConfigJoint& entry : reaction->bodyPartConfigJoints) {
    GameObject* holder = scene.CreateObject(entry.bodyPartname, &reaction->transform());
    holder->hidden = true;
    auto* joint = holder->AddComponent<ConfigurableJoint>();
    joint->SetEnabled(false);
    Vector3 pose;
    switch (entry.bodyPartName) {
      case BodyPartType::TargetConfigurableJointLegs:
        pose = {35, 0, 0};
        break;
      case BodyPartType::TargetConfigurableJointArms:
        pose = {-60, 0, 25};
        break;
      default:
        pose = {-70, 0, 0};
        break;
    }
    joint->targetRotation = Quaternion::Euler(pose);
    joint->angularXDrive = joint->angularYZDrive = JointDrive{600.0f, 20.0f};
    entry.configurableJoint = joint;
  }
}

std::vector<CharacterData> RagdollFighter::BuildRoster(Scene& scene, const FighterRoster& roster,
                                                       const GunCatalogue& guns) {
  PrepareScene(scene);
  std::vector<CharacterData> out;
  for (const FighterDesign& design : roster.fighters) {
    CharacterData entry;
    entry.playerDataRagdoll.playerController = PlayerTemplate(design, guns);
    entry.enemyDataRagdoll.enemyAI = EnemyTemplate(design, guns);
    out.push_back(std::move(entry));
  }
  return out;
}

Template RagdollFighter::PlayerTemplate(const FighterDesign& design, const GunCatalogue& guns) {
  return Template(design.name, [design, guns](GameObject& root) { Build(root, design, true, guns); });
}

Template RagdollFighter::EnemyTemplate(const FighterDesign& design, const GunCatalogue& guns) {
  const FighterDesign& opponent = design.AsOpponent();
  return Template(design.name, [opponent, guns](GameObject& root) { Build(root, opponent, false, guns); });
}

void RagdollFighter::Build(GameObject& root, const FighterDesign& d, bool player, const GunCatalogue& guns) {
  Scene& scene = root.scene();
  const FighterProportions p = d.FistProportions();

  CharacterExtension* fighter = nullptr;
  if (player) {
    auto* pc = root.AddComponent<PlayerController>();
    pc->waitBetAction = d.waitBetAction;
    pc->stopForcing = d.stopForcing;
    pc->maxRayDistance = 12.0f;
    // The player starts on the world's -z side of the opponent, facing it.
    pc->areOpposite = true;
    pc->rotateplayers = true;
    fighter = pc;
  } else {
    auto* ai = root.AddComponent<EnemyAI>();
    ai->waitBetAction = d.waitBetAction;
    ai->waitBetIdle = d.waitBetIdle;
    ai->waitBetMove = d.waitBetMove;
    ai->closeInDistance = d.closeIn;
    ai->closestApproach = d.closestApproach;
    fighter = ai;
  }
  fighter->isPlayer = player;
  fighter->myHealthInfo.myHealth = d.health;
  fighter->forwardSpeedMultiplier = d.forwardSpeed;
  fighter->backwardSpeedMultiplier = d.backwardSpeed;
  fighter->maxDistanceToFight = 1.0f;
  if (!turnForward || !turnBackward)
    Log::Error("RagdollFighter: the scene was not prepared; fighters cannot turn around.");
  fighter->rotatingTransforms = {turnForward, turnBackward};
  Ref<CharacterExtension> self(fighter);

  auto* anchor = root.AddComponent<Rigidbody>();
  anchor->isKinematic = true;
  anchor->useGravity = false;

  // 0: the animated skeleton the body follows.
  GameObject& skeleton = FighterSkeleton::Build(root.transform(), p);
  Animator& animator = FighterAnimations::AttachAnimator(skeleton, p);
  fighter->myHealthInfo.myAnim = &animator;

  // 1: the body.
  const std::vector<BodyPartDef> defs = BodyParts(d, p);
  std::vector<GameObject*> parts;
  std::vector<float> carried(defs.size(), 0.0f);  // mass of each part and everything below it
  for (std::size_t i = defs.size(); i-- > 0;) {
    carried[i] += defs[i].massShare * d.mass;
    if (defs[i].parent >= 0) carried[static_cast<std::size_t>(defs[i].parent)] += carried[i];
  }
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const BodyPartDef& s = defs[i];
    const bool top = s.parent < 0;
    Transform* parent = top ? &root.transform() : &parts[static_cast<std::size_t>(s.parent)]->transform();
    GameObject* part = scene.CreateObject(s.name, parent);
    const Vector3 here = RestWorld(s.bone, p);
    part->transform().SetLocalPosition(top ? here : here - RestWorld(defs[static_cast<std::size_t>(s.parent)].bone, p));
    parts.push_back(part);

    auto material = SharedMaterial(d.name + "." + s.name, ClothColor(d, s.cloth));
    auto addCapsule = [&](int direction) {
      auto* c = part->AddComponent<CapsuleCollider>();
      c->radius = s.dims.x;
      c->height = s.dims.y;
      c->direction = direction;
      c->center = s.center;
    };
    switch (s.shape) {
      case Shape::Box: {
        auto* c = part->AddComponent<BoxCollider>();
        c->size = s.dims;
        c->center = s.center;
        fighter->meshRenderers.emplace_back(AddTorsoMesh(*part, s.dims, s.center, material));
        break;
      }
      case Shape::Sole: {
        addCapsule(2);  // along the foot
        fighter->meshRenderers.emplace_back(AddSoleMesh(*part, s.dims, s.center, material));
        break;
      }
      case Shape::Sphere: {
        auto* c = part->AddComponent<SphereCollider>();
        c->radius = s.dims.x;
        c->center = s.center;
        fighter->meshRenderers.emplace_back(
            AddMesh(*part, MeshShape::Sphere, Vector3::One() * (2.0f * s.dims.x), s.center, material));
        break;
      }
      case Shape::Capsule: {
        addCapsule(1);  // along the bone
        fighter->meshRenderers.emplace_back(
            AddMesh(*part, MeshShape::Capsule, {2.0f * s.dims.x, s.dims.y, 2.0f * s.dims.x}, s.center, material));
        break;
      }
    }
    auto* collider = part->GetComponent<Collider>();
    collider->material.friction = s.cloth == Cloth::Shoes ? 0.3f : 0.5f;

    auto* body = part->AddComponent<Rigidbody>();
    body->mass = s.massShare * d.mass;
    body->angularDrag = 0.8f;
    body->drag = 0.05f;
    body->maxAngularVelocity = 30.0f;
    if (s.strike != Strike::None) body->collisionDetectionMode = CollisionDetectionMode::Continuous;
    body->contactLookahead = kContactLookahead;

    auto* joint = part->AddComponent<ConfigurableJoint>();
    joint->connectedBody = top ? anchor : parts[static_cast<std::size_t>(s.parent)]->GetComponent<Rigidbody>();
    joint->xMotion = joint->yMotion = joint->zMotion = ConfigurableJointMotion::Locked;
    const float spring = top ? kPelvisSpring : kSpringPerKilogram * carried[i] * d.driveStrength;
    joint->angularXDrive = joint->angularYZDrive = JointDrive{spring, spring * kDamperRatio};
    fighter->joints.emplace_back(joint);

    auto* copier = part->AddComponent<AnimCopier>();
    copier->target = skeleton.transform().FindDeep(FighterSkeleton::BoneName(s.bone));
    copier->configurableJoint = joint;

    auto* hit = part->AddComponent<HitObject>();
    hit->myInfo.myHealthInfo = self;
    hit->myInfo.isPlayer = player;
    hit->myInfo.hitter = s.strike != Strike::None;
    hit->myInfo.damage = s.strike == Strike::Punch ? d.punchDamage : s.strike == Strike::Kick ? d.kickDamage : 0.0f;
  }

  // The struck parts' reactions: the torso bends at the spine, a limb is yanked toward its
  // reaction pose; either pushes the chest a little.
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const BodyPartDef& s = defs[i];
    if (s.strike != Strike::None) continue;
    auto* reaction = parts[i]->AddComponent<ReactionHandler>();
    reaction->SetEnabled(false);
    const bool torso = s.reaction == BodyPartType::None;
    reaction->myReactionType = torso ? ReactionType::ValueReaction : ReactionType::ComponentReaction;
    reaction->bodyPartType = s.reaction;
    if (!torso) reaction->KeepReactionJoint();
    reaction->spine = parts[1]->GetComponent<ConfigurableJoint>();
    reaction->spineJoint = parts[2]->GetComponent<ConfigurableJoint>();
    reaction->addForceToSpine = d.push > 0.0f;
    // Along the fight line (world z), away from the other fighter: the player's fighter starts
    // on the -z side, the opponent on the +z side.
    const float away = player ? -1.0f : 1.0f;
    const float strength = torso ? d.push : d.push * 0.5f;
    reaction->forceToSpine = {0.0f, strength * 0.25f, away * strength};
    reaction->particle = BuildHitParticle(*parts[i], s.center);
  }

  // Face and belt, so that the facing and the build read at a glance.
  Transform& head = parts[3]->transform();
  const float headCentre = p.headLength + 0.06f;
  auto eyes = SharedMaterial("Eyes", {0.05f, 0.05f, 0.08f, 1.0f}, 0.8f);
  for (float x : {-0.04f, 0.04f})
    fighter->meshRenderers.emplace_back(
        AddDetail(head, "Eye", MeshShape::Sphere, Vector3::One() * 0.03f, {x, headCentre + 0.02f, 0.11f}, eyes));
  fighter->meshRenderers.emplace_back(AddDetail(head, "Neck", MeshShape::Cylinder, {0.09f, p.headLength + 0.02f, 0.09f},
                                                {0, (p.headLength + 0.02f) * 0.5f, 0},
                                                SharedMaterial(d.name + ".Neck", d.skin)));
  fighter->meshRenderers.emplace_back(AddDetail(parts[0]->transform(), "Belt", MeshShape::Box,
                                                {0.31f * d.bulk, 0.05f, 0.21f * d.bulk}, {0, p.spineLength, 0},
                                                SharedMaterial(d.name + ".Belt", d.shoes, 0.6f)));

  fighter->hitSplash = fighterparts::BuildHitSplash(parts[2]->transform(), p.neckLength * 0.5f, SharedMaterial);

  // The guns hang from the right fist, aiming from the skeleton (which turns with the fighter).
  Transform& rightHand = parts[9]->transform();
  GameObject* holder = scene.CreateObject(std::string(kGunHolder), &rightHand);
  holder->transform().SetLocalPosition({0, -0.05f, 0.04f});
  holder->transform().SetLocalRotation(Quaternion::Euler(90, 0, 0));
  fighter->allCharacterGuns = GunTemplates::BuildFighterGuns(holder->transform(), skeleton.transform(), guns);

  // 2, 3: the measuring point (belly height, where the ray meets the other's spine) and the
  // camera's follow point.
  GameObject* ray = scene.CreateObject("PointForRay", &root.transform());
  ray->transform().SetLocalPosition({0, RestWorld(B::Spine, p).y + p.chestLength * 0.5f, 0});
  fighter->pointForRay = &ray->transform();
  GameObject* cam = scene.CreateObject("TargetCam", &root.transform());
  cam->transform().SetLocalPosition({0, RestWorld(B::Chest, p).y, 0});
  fighter->targetCam = &cam->transform();

  // 4 (last): the overhead display.
  BuildOverhead(root, *fighter, head, headCentre + 0.12f);

  SetLayerDeep(root.transform(), player ? kPlayerLayer : kEnemyLayer);
  // A fight makes objects as it goes (a reaction's joint once the fighter falls apart, the
  // knock-out's banner): their storage waits ready, so none is a heap block mid-fight.
  Component::Reserve<ConfigurableJoint>(ReactionHandler::kJointsAhead);
  Object::ReserveLives(kLivesAhead);
}

void RagdollFighter::BuildLook(GameObject& root, const FighterDesign& d) {
  Scene& scene = root.scene();
  const FighterProportions p = d.Proportions();
  const std::vector<BodyPartDef> defs = BodyParts(d, p);
  std::vector<GameObject*> parts;
  for (const BodyPartDef& s : defs) {
    const bool top = s.parent < 0;
    Transform* parent = top ? &root.transform() : &parts[static_cast<std::size_t>(s.parent)]->transform();
    GameObject* part = scene.CreateObject(s.name, parent);
    const Vector3 here = RestWorld(s.bone, p);
    part->transform().SetLocalPosition(top ? here : here - RestWorld(defs[static_cast<std::size_t>(s.parent)].bone, p));
    parts.push_back(part);
    auto material = SharedMaterial(d.name + "." + s.name, ClothColor(d, s.cloth));
    switch (s.shape) {
      case Shape::Box:
        AddTorsoMesh(*part, s.dims, s.center, material);
        break;
      case Shape::Sole:
        AddSoleMesh(*part, s.dims, s.center, material);
        break;
      case Shape::Sphere:
        AddMesh(*part, MeshShape::Sphere, Vector3::One() * (2.0f * s.dims.x), s.center, material);
        break;
      case Shape::Capsule:
        AddMesh(*part, MeshShape::Capsule, {2.0f * s.dims.x, s.dims.y, 2.0f * s.dims.x}, s.center, material);
        break;
    }
  }
  Transform& head = parts[3]->transform();
  const float headCentre = p.headLength + 0.06f;
  auto eyes = SharedMaterial("Eyes", {0.05f, 0.05f, 0.08f, 1.0f}, 0.8f);
  for (float x : {-0.04f, 0.04f})
    AddDetail(head, "Eye", MeshShape::Sphere, Vector3::One() * 0.03f, {x, headCentre + 0.02f, 0.11f}, eyes);
  AddDetail(head, "Neck", MeshShape::Cylinder, {0.09f, p.headLength + 0.02f, 0.09f},
            {0, (p.headLength + 0.02f) * 0.5f, 0}, SharedMaterial(d.name + ".Neck", d.skin));
  AddDetail(parts[0]->transform(), "Belt", MeshShape::Box, {0.31f * d.bulk, 0.05f, 0.21f * d.bulk},
            {0, p.spineLength, 0}, SharedMaterial(d.name + ".Belt", d.shoes, 0.6f));
}

}  // namespace rb
