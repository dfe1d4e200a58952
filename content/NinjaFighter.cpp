// Builds the ninja fighters: hinge-jointed ragdolls of each design's colours and build, their
// swords, overhead health bar and name label, hit sparks and (on opponents) the off-screen marker.
#include "content/NinjaFighter.h"

#include <cmath>
#include <map>
#include <tuple>

#include "content/FighterParts.h"
#include "game/ninja/HitObjectNinja.h"
#include "game/ninja/NinjaAI.h"
#include "game/ninja/NinjaHandController.h"
#include "game/ninja/NinjaOpponentMoves.h"
#include "game/ragdoll/Balance.h"
#include "game/ui/UiLookAtCam.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/Ui.h"

namespace rb {

namespace {

std::shared_ptr<const Material> Paint(const std::string& name, Color color, float smoothness = 0.35f,
                                      Color emission = Color::Clear(), float metallic = 0.0f) {
  using Key = std::tuple<std::string, float, float, float, float, float, float>;
  static std::map<Key, std::shared_ptr<const Material>> cache;
  const Key key{name, color.r, color.g, color.b, smoothness, emission.r, metallic};
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto m = std::make_shared<Material>();
  m->name = name;
  m->color = color;
  m->smoothness = smoothness;
  m->emission = emission;
  m->metallic = metallic;
  return cache.emplace(key, m).first->second;
}

using fighterparts::AddMesh;

enum class Shape { Box, Sphere, Capsule };

// Builds the parts of one fighter under its root.
class Builder {
 public:
  Builder(GameObject& root, NinjaExtension& fighter, bool player) : root_(root), fighter_(fighter), player_(player) {}

  // A body part at `at` in the root's space: its collider and mesh about `center`, its own body
  // and its hit part.
  GameObject& Part(const std::string& name, Vector3 at, Shape shape, Vector3 dims, Vector3 center, float mass,
                   const std::shared_ptr<const Material>& paint) {
    GameObject* g = root_.scene().CreateObject(name, &root_.transform());
    g->transform().SetLocalPosition(at);
    AddShape(*g, shape, dims, center, paint, false);
    auto* body = g->AddComponent<Rigidbody>();
    body->mass = mass;
    body->drag = 0.1f;
    body->angularDrag = 1.5f;
    body->maxAngularVelocity = 25.0f;
    body->solverIterations = 12;
    auto* hit = g->AddComponent<HitObjectNinja>();
    hit->myInfo.myHealthInfo = Ref<NinjaExtension>(&fighter_);
    hit->myInfo.isPlayer = player_;
    return *g;
  }

  // A collider and its mesh on `g`; the mesh is listed for the dead paint.
  Collider* AddShape(GameObject& g, Shape shape, Vector3 dims, Vector3 center,
                     const std::shared_ptr<const Material>& paint, bool trigger) {
    Collider* c = nullptr;
    switch (shape) {
      case Shape::Box: {
        auto* box = g.AddComponent<BoxCollider>();
        box->size = dims;
        c = box;
        if (paint) fighter_.meshRenderers.emplace_back(AddMesh(g, MeshShape::Box, dims, center, paint));
        break;
      }
      case Shape::Sphere: {
        auto* sphere = g.AddComponent<SphereCollider>();
        sphere->radius = dims.x;
        c = sphere;
        if (paint)
          fighter_.meshRenderers.emplace_back(
              AddMesh(g, MeshShape::Sphere, Vector3::One() * (2 * dims.x), center, paint));
        break;
      }
      case Shape::Capsule: {
        auto* capsule = g.AddComponent<CapsuleCollider>();
        capsule->radius = dims.x;
        capsule->height = dims.y;
        c = capsule;
        if (paint)
          fighter_.meshRenderers.emplace_back(
              AddMesh(g, MeshShape::Capsule, {2 * dims.x, dims.y, 2 * dims.x}, center, paint));
        break;
      }
    }
    c->center = center;
    c->isTrigger = trigger;
    c->material.friction = 0.6f;
    return c;
  }

  // A detail that only shows (no collider).
  MeshRenderer* Detail(Transform& parent, const char* name, MeshShape shape, Vector3 size, Vector3 position,
                       std::shared_ptr<const Material> paint, Vector3 euler = {}) {
    GameObject* g = root_.scene().CreateObject(name, &parent);
    g->transform().SetLocalPosition(position);
    g->transform().SetLocalEulerAngles(euler);
    MeshRenderer* r = AddMesh(*g, shape, size, {}, std::move(paint));
    fighter_.meshRenderers.emplace_back(r);
    return r;
  }

  // Hinges `part` to `connected` about the fighter's left-right axis, at `anchor` in the
  // part's space, held toward `target` degrees by a spring.
  HingeJoint* Hinge(GameObject& part, GameObject& connected, Vector3 anchor, float spring, float damper, float target,
                    float min, float max) {
    auto* hinge = part.AddComponent<HingeJoint>();
    hinge->connectedBody = connected.GetComponent<Rigidbody>();
    hinge->anchor = anchor;
    hinge->axis = {1, 0, 0};
    hinge->useSpring = true;
    hinge->spring = {spring, damper, target};
    hinge->useLimits = true;
    hinge->limits = {min, max};
    return hinge;
  }

 private:
  GameObject& root_;
  NinjaExtension& fighter_;
  bool player_;
};

void SetLayerDeep(Transform& t, int layer) {
  t.gameObject().layer = layer;
  for (Transform* child : t.children()) SetLayerDeep(*child, layer);
}

// Where a design's body parts sit, in the root's space, with the fighter standing.
struct Frame {
  float b = 1.0f;  // bulk
  float hipY = 0.98f;
  float torso = 0.56f;
  float shoulderX = 0.22f;
  float shoulderY = 1.5f;
  float hipX = 0.09f;
  FighterProportions p;
  explicit Frame(const FighterDesign& d) : b(d.bulk), p(d.Proportions()) {
    hipY = p.HipsHeight() + 0.02f;
    torso = p.spineLength + p.chestLength + p.neckLength;
    shoulderX = p.shoulderWidth * 0.5f + 0.04f * b;
    shoulderY = hipY + 0.04f + torso - p.shoulderDrop;
    hipX = p.hipWidth * 0.5f;
  }
  float chestY() const { return hipY + 0.16f; }
  float chestTop() const { return hipY + 0.04f + torso; }
};

struct Paints {
  std::shared_ptr<const Material> skin, shirt, pants, gloves, shoes, belt, steel, hilt;
  explicit Paints(const FighterDesign& d)
      : skin(Paint(d.name + ".NinjaSkin", d.skin)),
        shirt(Paint(d.name + ".NinjaShirt", d.shirt)),
        pants(Paint(d.name + ".NinjaPants", d.pants)),
        gloves(Paint(d.name + ".NinjaGloves", d.gloves)),
        shoes(Paint(d.name + ".NinjaShoes", d.shoes)),
        belt(Paint(d.name + ".NinjaBelt", d.gloves, 0.5f)),
        steel(Paint("NinjaBlade", {0.82f, 0.86f, 0.92f, 1.0f}, 0.9f, Color{0.08f, 0.09f, 0.1f, 1.0f}, 0.8f)),
        hilt(Paint("NinjaHilt", {0.18f, 0.1f, 0.06f, 1.0f}, 0.4f)) {}
};

// The parts every ninja fighter has apart from its sword arm: pelvis, chest, head, the free
// arm, the legs. The pelvis is returned first, then the chest.
struct Trunk {
  GameObject* pelvis = nullptr;
  GameObject* chest = nullptr;
  GameObject* head = nullptr;
};

Trunk BuildTrunk(Builder& b, const Frame& f, const Paints& paint, float mass, bool player) {
  Trunk t;
  const float pelvisH = 0.24f;
  t.pelvis = &b.Part("Pelvis", {0, f.hipY, 0}, Shape::Box, {0.30f * f.b, pelvisH, 0.2f * f.b}, {0, 0.05f, 0},
                     0.15f * mass, paint.pants);
  b.Detail(t.pelvis->transform(), "Belt", MeshShape::Box, {0.31f * f.b, 0.05f, 0.21f * f.b}, {0, 0.15f, 0}, paint.belt);
  const float chestH = f.chestTop() - f.chestY();
  t.chest = &b.Part("Chest", {0, f.chestY(), 0}, Shape::Box, {(f.p.shoulderWidth + 0.02f) * f.b, chestH, 0.21f * f.b},
                    {0, chestH * 0.5f, 0}, 0.3f * mass, paint.shirt);
  t.head =
      &b.Part("Head", {0, f.chestTop(), 0}, Shape::Sphere, {0.12f, 0, 0}, {0, 0.16f, 0.01f}, 0.07f * mass, paint.skin);
  b.Detail(t.head->transform(), "Neck", MeshShape::Cylinder, {0.09f, 0.1f, 0.09f}, {0, 0.04f, 0}, paint.skin);
  // The mask across the eyes and the headband, in the design's colours.
  b.Detail(t.head->transform(), "Mask", MeshShape::Box, {0.25f, 0.07f, 0.2f}, {0, 0.17f, 0.04f}, paint.shirt);
  for (float x : {-0.04f, 0.04f})
    b.Detail(t.head->transform(), "Eye", MeshShape::Sphere, Vector3::One() * 0.03f, {x, 0.17f, 0.13f},
             Paint("NinjaEyes", {0.95f, 0.95f, 0.95f, 1.0f}, 0.8f));
  b.Detail(t.head->transform(), "Band", MeshShape::Cylinder, {0.25f, 0.04f, 0.25f}, {0, 0.23f, 0}, paint.belt);
  b.Hinge(*t.head, *t.chest, {}, 500.0f, 12.0f, 0.0f, -30.0f, 30.0f);

  // The free (left) arm hangs a little forward.
  const float upper = f.p.upperArmLength, lower = f.p.lowerArmLength;
  GameObject& leftUpper = b.Part("LeftUpperArm", {-f.shoulderX, f.shoulderY, 0}, Shape::Capsule,
                                 {0.05f * f.b, upper + 0.02f, 0}, {0, -upper * 0.5f, 0}, 0.03f * mass, paint.shirt);
  b.Hinge(leftUpper, *t.chest, {}, 250.0f, 8.0f, -25.0f, -140.0f, 60.0f);
  GameObject& leftLower = b.Part("LeftLowerArm", {-f.shoulderX, f.shoulderY - upper, 0}, Shape::Capsule,
                                 {0.045f * f.b, lower, 0}, {0, -lower * 0.5f, 0}, 0.025f * mass, paint.skin);
  b.Detail(leftLower.transform(), "Fist", MeshShape::Sphere, Vector3::One() * 0.11f, {0, -lower - 0.03f, 0},
           paint.gloves);
  b.Hinge(leftLower, leftUpper, {}, 150.0f, 5.0f, -35.0f, -110.0f, 0.0f);

  const float thigh = f.p.upperLegLength, shin = f.p.lowerLegLength;
  for (float side : {-1.0f, 1.0f}) {
    const std::string s = side < 0 ? "Left" : "Right";
    GameObject& up = b.Part(s + "UpperLeg", {side * f.hipX, f.hipY, 0}, Shape::Capsule, {0.075f * f.b, thigh, 0},
                            {0, -thigh * 0.5f, 0}, 0.1f * mass, paint.pants);
    b.Hinge(up, *t.pelvis, {}, player ? 80.0f : 1200.0f, player ? 4.0f : 30.0f, 0.0f, -85.0f, 45.0f);
    GameObject& down = b.Part(s + "LowerLeg", {side * f.hipX, f.hipY - thigh, 0}, Shape::Capsule,
                              {0.06f * f.b, shin, 0}, {0, -shin * 0.5f, 0}, 0.065f * mass, paint.pants);
    b.Detail(down.transform(), "Foot", MeshShape::Box, {0.1f * f.b, 0.08f, 0.24f},
             {0, -shin - f.p.ankleHeight + 0.04f, 0.05f}, paint.shoes);
    b.Hinge(down, up, {}, player ? 60.0f : 900.0f, player ? 3.0f : 20.0f, 0.0f, 0.0f, 110.0f);
  }
  return t;
}

// The health bar and name label above the head, the camera's follow point in the chest and the
// hit sparks.
void BuildOverhead(GameObject& root, NinjaExtension& fighter, const Trunk& t, bool marker) {
  Scene& scene = root.scene();
  // It follows the chest, which no cut takes off: a head that flies off leaves the bar behind.
  GameObject* overhead = scene.CreateObject("Overhead", &root.transform());
  overhead->transform().SetPosition(t.chest->transform().position());
  overhead->AddComponent<Balance>()->body = t.chest;
  overhead->AddComponent<UiLookAtCam>()->reverse = true;

  fighter.myHealthInfo.myHealthShower =
      fighterparts::BuildHealthBar(overhead->transform(), 1.0f, fighter.isPlayer,
                                   [](const std::string& name, Color color, float smoothness, Color emission) {
                                     return Paint(name, color, smoothness, emission);
                                   });
  fighter.myHealthInfo.myNameTxt = fighterparts::BuildNameLabel(overhead->transform(), 1.14f);

  if (marker) {
    GameObject* m = scene.CreateObject("Marker", &overhead->transform());
    auto* screenMarker = m->AddComponent<ScreenMarker>();
    screenMarker->sprite = "ArrowDown";
    screenMarker->color = {0.95f, 0.3f, 0.25f, 1.0f};
    screenMarker->size = {44.0f, 44.0f};
    screenMarker->worldOffset = {0, 1.3f, 0};
    screenMarker->showOnScreen = false;
  }

  GameObject* cam = scene.CreateObject("TargetCam", &t.chest->transform());
  cam->transform().SetLocalPosition({0, 0.2f, 0});
  fighter.targetCam = &cam->transform();

  fighter.hitSplash = fighterparts::BuildHitSplash(
      t.chest->transform(), 0.3f, [](const std::string& name, Color color, float smoothness, Color emission) {
        return Paint(name, color, smoothness, emission);
      });

  GameObject* sparks = scene.CreateObject("HitParticle", &t.chest->transform());
  sparks->transform().SetLocalPosition({0, 0.25f, 0.12f});
  auto* burst = sparks->AddComponent<ParticleBurst>();
  burst->playOnEnable = false;
  burst->useUnscaledTime = true;  // bursts at full speed inside the hit's slow motion
  burst->count = 26;
  burst->lifetime = 0.45f;
  burst->speedMin = 2.0f;
  burst->speedMax = 5.0f;
  burst->spreadDegrees = 150.0f;
  burst->sizeStart = 0.09f;
  burst->sizeEnd = 0.02f;
  burst->colorStart = {1.0f, 0.25f, 0.2f, 1.0f};
  burst->colorEnd = {0.5f, 0.0f, 0.0f, 0.0f};
  burst->flashSize = 0.35f;
  burst->flashColor = {1.0f, 0.9f, 0.8f, 0.8f};
  fighter.particle = burst;
}

// The player's katana along the object's +z: blade (the object's collider), guard, grip and the
// trigger edge that cuts.
void BuildSword(Builder& b, GameObject& sword, float length, const Paints& paint) {
  Scene& scene = sword.scene();
  const float start = 0.12f;
  b.AddShape(sword, Shape::Box, {0.05f, 0.09f, length}, {0, 0, start + length * 0.5f}, paint.steel, false);
  b.Detail(sword.transform(), "Guard", MeshShape::Box, {0.08f, 0.2f, 0.03f}, {0, 0, start - 0.02f}, paint.hilt);
  b.Detail(sword.transform(), "Grip", MeshShape::Cylinder, {0.045f, 0.22f, 0.045f}, {0, 0, start - 0.12f}, paint.hilt,
           {90, 0, 0});
  GameObject* edge = scene.CreateObject("Edge", &sword.transform());
  b.AddShape(*edge, Shape::Box, {0.16f, 0.18f, length + 0.06f}, {0, 0, start + length * 0.5f}, nullptr, true);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::optional<NinjaValues> NinjaValues::FromJson(const json::Value& v, std::string* error) {
  if (!v.is_object()) {
    if (error) *error = "the ninja values are not an object";
    return std::nullopt;
  }
  NinjaValues n;
  if (const char* key = jsonread::FirstOutOfRange(v, {{"playerHealth", &n.playerHealth, 1, 10000},
                                                      {"opponentHealth", &n.opponentHealth, 1, 10000},
                                                      {"bladeDamage", &n.bladeDamage, 0, 1000},
                                                      {"opponentBladeDamage", &n.opponentBladeDamage, 0, 1000},
                                                      {"handSpeed", &n.handSpeed, 0.5f, 30},
                                                      {"walkSpeed", &n.walkSpeed, 0, 10},
                                                      {"reach", &n.reach, 0.3f, 5},
                                                      {"windUpSeconds", &n.windUpSeconds, 0.05f, 5},
                                                      {"strikeSeconds", &n.strikeSeconds, 0.05f, 5},
                                                      {"staggerSeconds", &n.staggerSeconds, 0, 5},
                                                      {"swordLength", &n.swordLength, 0.3f, 2.5f},
                                                      {"puppetMass", &n.puppetMass, 1, 500},
                                                      {"upperArmMass", &n.upperArmMass, 0.1f, 100},
                                                      {"lowerArmMass", &n.lowerArmMass, 0.1f, 100},
                                                      {"wristLimit", &n.wristLimit, 0, 170},
                                                      {"wristSpring", &n.wristSpring, 0, 100000},
                                                      {"wristDamper", &n.wristDamper, 0, 10000},
                                                      {"shoulderLimit", &n.shoulderLimit, 0, 170},
                                                      {"armSpring", &n.armSpring, 0, 100000},
                                                      {"armDamper", &n.armDamper, 0, 10000}})) {
    if (error) *error = std::string("ninja value '") + key + "' is out of range";
    return std::nullopt;
  }
  if (json::Has(v, "waitBetSwing")) {
    const json::Value& r = v["waitBetSwing"];
    if (!r.is_array() || r.size() != 2 || !r[0].is_number() || !r[1].is_number() || r[0].get<float>() < 0 ||
        r[1].get<float>() < r[0].get<float>() || r[1].get<float>() > 30) {
      if (error) *error = "ninja value 'waitBetSwing' is not a range [shortest, longest] of seconds";
      return std::nullopt;
    }
    n.waitBetSwing = {r[0].get<float>(), r[1].get<float>()};
  }
  if (json::Has(v, "elbowRange")) {
    const json::Value& r = v["elbowRange"];
    if (!r.is_array() || r.size() != 2 || !r[0].is_number() || !r[1].is_number() || r[0].get<float>() < -170 ||
        r[1].get<float>() < r[0].get<float>() || r[1].get<float>() > 170) {
      if (error) *error = "ninja value 'elbowRange' is not a range [least, most] of degrees";
      return std::nullopt;
    }
    n.elbowRange = {r[0].get<float>(), r[1].get<float>()};
  }
  if (json::Has(v, "puppetSolverIterations")) {
    const json::Value& it = v["puppetSolverIterations"];
    if (!it.is_number_integer() || it.get<int>() < 1 || it.get<int>() > 255) {
      if (error) *error = "ninja value 'puppetSolverIterations' is out of range";
      return std::nullopt;
    }
    n.puppetSolverIterations = it.get<int>();
  }
  return n;
}

void NinjaFighter::AddToRoster(std::vector<CharacterData>& roster, const FighterRoster& designs,
                               const NinjaValues& values) {
  // A fighter never pushes its own parts.
  Physics::IgnoreLayerCollision(kPlayerLayer, kPlayerLayer);
  Physics::IgnoreLayerCollision(kEnemyLayer, kEnemyLayer);
  for (std::size_t i = 0; i < roster.size() && i < designs.fighters.size(); ++i) {
    roster[i].ninjaEnemy.ninjaAI = OpponentTemplate(designs.fighters[i], values);
    roster[i].ninjaPlayer.ninjaPlayer = PlayerTemplate(designs.fighters[i], values);
  }
}

Template NinjaFighter::OpponentTemplate(const FighterDesign& design, const NinjaValues& values) {
  const FighterDesign opponent = design.AsOpponent();
  return Template("Ninja" + design.name,
                  [opponent, values](GameObject& root) { BuildOpponent(root, opponent, values); });
}

Template NinjaFighter::PlayerTemplate(const FighterDesign& design, const NinjaValues& values) {
  return Template("NinjaPlayer" + design.name,
                  [design, values](GameObject& root) { BuildPlayer(root, design, values); });
}

// An opponent's health and pace follow its design: a heavier build takes more, a quicker one
// walks and swings sooner (against the roster's first design).
void NinjaFighter::BuildOpponent(GameObject& root, const FighterDesign& d, const NinjaValues& v) {
  auto* fighter = root.AddComponent<NinjaAI>();
  fighter->isPlayer = false;
  fighter->myHealthInfo.myHealth = std::round(v.opponentHealth * std::sqrt(d.mass / 75.0f));
  const Frame f(d);
  const Paints paint(d);
  Builder b(root, *fighter, false);
  const float mass = d.mass;

  GameObject* stand = root.scene().CreateObject("Stand", &root.transform());
  stand->transform().SetLocalPosition({0, f.hipY, 0});
  auto* standBody = stand->AddComponent<Rigidbody>();
  standBody->isKinematic = true;
  standBody->useGravity = false;

  Trunk t = BuildTrunk(b, f, paint, mass, false);
  // The trunk stands on stiff configurable joints, not hinges: a cut takes limbs and heads, never
  // the body off its feet; the knock-out dissolves these too.
  auto trunk = [](GameObject& part, GameObject& on, float spring, float limit) {
    auto* j = part.AddComponent<ConfigurableJoint>();
    j->connectedBody = on.GetComponent<Rigidbody>();
    j->xMotion = j->yMotion = j->zMotion = ConfigurableJointMotion::Locked;
    j->angularYMotion = j->angularZMotion = ConfigurableJointMotion::Locked;
    j->angularXMotion = ConfigurableJointMotion::Limited;
    j->lowAngularXLimit.limit = -limit;
    j->highAngularXLimit.limit = limit;
    j->angularXDrive = JointDrive{spring, spring * 0.02f};
  };
  trunk(*t.pelvis, *stand, 8000.0f, 12.0f);
  trunk(*t.chest, *t.pelvis, 5000.0f, 25.0f);

  // The sword arm: shoulder, elbow, and the hand that holds the blade.
  const float upper = f.p.upperArmLength, lower = f.p.lowerArmLength;
  GameObject& armUp = b.Part("RightUpperArm", {f.shoulderX, f.shoulderY, 0}, Shape::Capsule,
                             {0.05f * f.b, upper + 0.02f, 0}, {0, -upper * 0.5f, 0}, 0.03f * mass, paint.shirt);
  GameObject& armDown = b.Part("RightLowerArm", {f.shoulderX, f.shoulderY - upper, 0}, Shape::Capsule,
                               {0.045f * f.b, lower, 0}, {0, -lower * 0.5f, 0}, 0.02f * mass, paint.skin);
  // The hand holds the blade pointing down and ahead, so it carries on from the forearm in a
  // swing; the blade is the hand body's one collider (a lone convex shape sweeps continuously).
  const float start = 0.12f;
  GameObject& hand = b.Part("RightHand", {f.shoulderX, f.shoulderY - upper - lower, 0}, Shape::Box,
                            {0.05f, 0.09f, v.swordLength}, {0, 0, start + v.swordLength * 0.5f}, 2.0f, nullptr);
  hand.transform().SetLocalEulerAngles({60.0f, 0, 0});
  b.Detail(hand.transform(), "Fist", MeshShape::Sphere, Vector3::One() * 0.11f, {}, paint.gloves);
  GameObject* sword = root.scene().CreateObject("Sword", &hand.transform());
  b.Detail(sword->transform(), "Blade", MeshShape::Box, {0.05f, 0.09f, v.swordLength},
           {0, 0, start + v.swordLength * 0.5f}, paint.steel);
  b.Detail(sword->transform(), "Guard", MeshShape::Box, {0.08f, 0.2f, 0.03f}, {0, 0, start - 0.02f}, paint.hilt);
  b.Detail(sword->transform(), "Grip", MeshShape::Cylinder, {0.045f, 0.22f, 0.045f}, {0, 0, start - 0.12f}, paint.hilt,
           {90, 0, 0});
  auto* blade = hand.GetComponent<HitObjectNinja>();
  blade->myInfo.hitter = true;
  blade->myInfo.damage = v.opponentBladeDamage;
  hand.GetComponent<Rigidbody>()->collisionDetectionMode = CollisionDetectionMode::Continuous;

  auto* moves = root.AddComponent<NinjaOpponentMoves>();
  HingeJoint* shoulder = b.Hinge(armUp, *t.chest, {}, 3000.0f, 60.0f, moves->guardAngle, -178.0f, 40.0f);
  b.Hinge(armDown, armUp, {}, 1500.0f, 30.0f, 0.0f, -60.0f, 0.0f);
  b.Hinge(hand, armDown, {}, 1200.0f, 25.0f, 0.0f, -25.0f, 25.0f);
  moves->swordArm = shoulder;
  moves->swordSide = f.shoulderX;
  moves->stand = &stand->transform();
  for (const char* leg : {"LeftUpperLeg", "RightUpperLeg"})
    if (Transform* l = root.transform().Find(leg)) moves->legs.emplace_back(l->gameObject().GetComponent<HingeJoint>());
  const float pace = Mathf::Clamp(d.forwardSpeed / 0.25f, 0.6f, 1.6f);  // the roster's first opponent walks at 0.25
  moves->walkSpeed = v.walkSpeed * std::sqrt(pace);
  moves->reach = v.reach + (v.swordLength - 1.0f) * 0.5f;
  moves->waitBetSwing = {v.waitBetSwing.x / std::sqrt(pace), v.waitBetSwing.y / std::sqrt(pace)};
  moves->windUpSeconds = v.windUpSeconds;
  moves->strikeSeconds = v.strikeSeconds;
  moves->staggerSeconds = v.staggerSeconds;

  BuildOverhead(root, *fighter, t, true);
  fighter->allCharacterSwords.push_back({SwordType::simpleSword, sword});
  fighter->iHaveSword = true;
  fighter->getComponents = true;
  fighter->CollectComponents();
  // The sword arm and the head are left off the list of what a cut may take: a cut takes the free
  // arm or a leg, so an opponent stays a threat until it is knocked out, and none fights on
  // without its head. The knock-out lets go of every joint, these too.
  std::erase_if(fighter->joints, [&](const Ref<Joint>& j) {
    const GameObject* part = j ? &j->gameObject() : nullptr;
    return part == &armUp || part == &armDown || part == &hand || part == t.head;
  });
  SetLayerDeep(root.transform(), kEnemyLayer);
}

void NinjaFighter::BuildPlayer(GameObject& root, const FighterDesign& d, const NinjaValues& v) {
  auto* fighter = root.AddComponent<NinjaHandController>();
  fighter->isPlayer = true;
  fighter->myHealthInfo.myHealth = v.playerHealth;
  fighter->speed = v.handSpeed;
  const Frame f(d);
  const Paints paint(d);
  Builder b(root, *fighter, true);
  // A puppet is light: the blows it takes throw it about. Its sword arm is heavier than the body
  // below it: the arm carries the body, and a chain whose links grow lighter toward what they
  // hold keeps its joints together when the hand is jerked about.
  const float build = d.mass / 75.0f;  // against the roster's first design
  const float mass = v.puppetMass * build;

  Trunk t = BuildTrunk(b, f, paint, mass, true);
  // The sword arm is raised: the body hangs below the hand.
  const float upper = f.p.upperArmLength, lower = f.p.lowerArmLength;
  GameObject& armUp =
      b.Part("RightUpperArm", {f.shoulderX, f.shoulderY, 0}, Shape::Capsule, {0.05f * f.b, upper + 0.02f, 0},
             {0, upper * 0.5f, 0}, v.upperArmMass * build, paint.shirt);
  GameObject& armDown = b.Part("RightLowerArm", {f.shoulderX, f.shoulderY + upper, 0}, Shape::Capsule,
                               {0.045f * f.b, lower, 0}, {0, lower * 0.5f, 0}, v.lowerArmMass * build, paint.skin);
  const float handY = f.shoulderY + upper + lower;
  GameObject& hand = b.Part("Hand", {f.shoulderX, handY, 0}, Shape::Sphere, {0.06f, 0, 0}, {}, 5.0f, paint.gloves);
  auto* handBody = hand.GetComponent<Rigidbody>();
  handBody->useGravity = false;
  // Held by the string: it neither gives way nor turns. A hand free to turn let the body wind
  // round it, looping over the top at every hard swing; held, the body swings at the wrist,
  // shoulder and elbow only, within their limits, and the sword keeps pointing ahead.
  handBody->constraints = RigidbodyConstraints::FreezePosition | RigidbodyConstraints::FreezeRotation;
  fighter->rb = handBody;

  // The hanging chain, from the hand down. The stick jerks the hand a long way each step; the
  // chain's joints hold their limits only with many solver passes.
  b.Hinge(armDown, hand, {0, lower, 0}, v.wristSpring, v.wristDamper, 0.0f, -v.wristLimit, v.wristLimit);
  b.Hinge(armUp, armDown, {0, upper, 0}, v.armSpring, v.armDamper, 0.0f, v.elbowRange.x, v.elbowRange.y);
  const Vector3 shoulder{f.shoulderX, f.shoulderY - f.chestY(), 0};
  b.Hinge(*t.chest, armUp, shoulder, v.armSpring, v.armDamper, 0.0f, -v.shoulderLimit, v.shoulderLimit);
  b.Hinge(*t.pelvis, *t.chest, {0, f.chestY() - f.hipY, 0}, 500.0f, 15.0f, 0.0f, -30.0f, 30.0f);

  // The sword: its own body in the hand, pointing ahead and a little up, on a springy wrist.
  GameObject* sword = root.scene().CreateObject("Sword", &root.transform());
  sword->transform().SetLocalPosition({f.shoulderX, handY + 0.03f, 0});
  sword->transform().SetLocalEulerAngles({-25.0f, 0, 0});
  BuildSword(b, *sword, v.swordLength, paint);
  auto* swordBody = sword->AddComponent<Rigidbody>();
  swordBody->mass = 1.5f;
  swordBody->angularDrag = 2.0f;
  swordBody->useGravity = false;
  swordBody->solverIterations = 12;
  swordBody->collisionDetectionMode = CollisionDetectionMode::Continuous;
  auto* blade = sword->AddComponent<HitObjectNinja>();
  blade->myInfo.myHealthInfo = Ref<NinjaExtension>(fighter);
  blade->myInfo.isPlayer = true;
  blade->myInfo.hitter = true;
  blade->myInfo.damage = v.bladeDamage;
  b.Hinge(*sword, hand, {}, 160.0f, 7.0f, 0.0f, -80.0f, 80.0f);
  fighter->allCharacterSwords.push_back({SwordType::simpleSword, sword});
  fighter->iHaveSword = true;
  for (Rigidbody* part : root.GetComponentsInChildren<Rigidbody>(true))
    part->solverIterations = v.puppetSolverIterations;

  BuildOverhead(root, *fighter, t, false);
  fighter->getComponents = true;
  fighter->CollectComponents();
  SetLayerDeep(root.transform(), kPlayerLayer);
}

}  // namespace rb
