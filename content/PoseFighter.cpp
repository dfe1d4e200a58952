// Builds the pose fight's fighters: skeleton, solver, effectors, meshes, contact volumes,
// weapons, caps, speed lines.
#include "content/PoseFighter.h"

#include <array>
#include <string>
#include <utility>

#include "content/FighterAnimations.h"
#include "content/FighterSkeleton.h"
#include "content/MeshPart.h"
#include "game/posefight/AssociateCollider.h"
#include "game/posefight/CapEnabler.h"
#include "game/posefight/CharController.h"
#include "game/posefight/HitterKavro.h"
#include "game/posefight/PoseDataHolder.h"
#include "platform/Ik.h"
#include "platform/Physics.h"
#include "platform/Render.h"

namespace rb {

namespace {

using B = HumanBodyBones;

// Turns a fighter design and the pose-fight assets into a finished fighter. The roster's templates
// keep copies of those inputs and run Build on each new root. Build makes the skeleton, animator
// and solver first, because later steps look up bones through them, then hangs the parts table,
// caps and weapons from the bones, places the solver's targets and fills in the stored pose. The
// root's CharController gathers references to the pieces along the way. Each part's Volume decides
// whether it gets no trigger, one that can be struck, or one that strikes.
enum class Volume { None, Struck, Striking };

// One row of the body table: a mesh to hang on a bone and the volume that goes with it. Lengths
// are full extents, so a sphere or capsule holds its diameter in size.x, not its radius.
struct PartDef {
  std::string name;
  B bone;
  MeshShape shape;
  Vector3 size;    // as MeshRenderer reads it
  Vector3 centre;  // from the bone, in its axes
  Color color;
  Volume volume;
};

// The same parts as the fist-fight fighter, hung from the bones instead of joined bodies. The
// forearms and hands are the guard: a strike there does not count, so a bout is won on the body.
// The right-side twin of a left part: the mirrored bone, "Right" in place of "Left" in its name.
PartDef Mirrored(PartDef left) {
  // Drops the first four characters, so "LeftHand" becomes "RightHand"; a name that does not start
  // with "Left" would come out mangled. The centre is copied as it stands, which works only while
  // limb centres have x = 0.
  left.name = "Right" + left.name.substr(std::string_view("Left").size());
  left.bone = FighterSkeleton::MirrorOf(left.bone);
  return left;
}

// Heights come from the proportions and most widths and depths are scaled by bulk. The head, the
// hands and the foot's height and length are fixed sizes, whatever the build.
std::vector<PartDef> Parts(const FighterDesign& d, const FighterProportions& p) {
  const float b = d.bulk;
  // The pelvis box runs from 0.10 below the hips to 0.04 above the spine length. With a spine
  // length of 0.20 its height is 0.34 and its centre 0.07, so it spans -0.10 to 0.24 and overlaps
  // the spine part instead of leaving a gap at the waist.
  const float torsoBottom = p.spineLength + 0.04f;
  // The chest widens faster than the other parts, because Proportions() has already multiplied the
  // shoulder width by the square root of bulk. At bulk 1.44 the shoulder width grows 1.2 times
  // there and 1.44 times here, about 1.73 in all.
  const std::vector<PartDef> torso = {
      {"Pelvis",
       B::Hips,
       MeshShape::Box,
       {0.30f * b, torsoBottom + 0.10f, 0.20f * b},
       {0, (torsoBottom - 0.10f) * 0.5f, 0},
       d.pants,
       Volume::Struck},
      {"Spine",
       B::Spine,
       MeshShape::Box,
       {0.28f * b, p.chestLength, 0.18f * b},
       {0, p.chestLength * 0.5f, 0},
       d.shirt,
       Volume::Struck},
      {"Chest",
       B::Chest,
       MeshShape::Box,
       {(p.shoulderWidth + 0.02f) * b, p.neckLength, 0.21f * b},
       {0, p.neckLength * 0.5f, 0},
       d.shirt,
       Volume::Struck},
      {"Head",
       B::Neck,
       MeshShape::Sphere,
       Vector3::One() * 0.24f,
       {0, p.headLength + 0.06f, 0.01f},
       d.skin,
       Volume::Struck},
  };
  const std::vector<PartDef> leftArm = {
      {"LeftUpperArm",
       B::LeftUpperArm,
       MeshShape::Capsule,
       {0.10f * b, p.upperArmLength + 0.02f, 0.10f * b},
       {0, -p.upperArmLength * 0.5f, 0},
       d.shirt,
       Volume::Struck},
      {"LeftLowerArm",
       B::LeftLowerArm,
       MeshShape::Capsule,
       {0.09f * b, p.lowerArmLength, 0.09f * b},
       {0, -p.lowerArmLength * 0.5f, 0},
       d.skin,
       Volume::None},
      {"LeftHand", B::LeftHand, MeshShape::Sphere, Vector3::One() * 0.12f, {0, -0.05f, 0}, d.gloves, Volume::None},
  };
  // The foot's centre is 0.04 above the ankle height's lower end and the box is 0.08 tall, so its
  // underside lies exactly one ankle height below the bone. Shifted 0.05 forward, it reaches from
  // -0.07 behind the ankle to 0.17 in front.
  const std::vector<PartDef> leftLeg = {
      {"LeftUpperLeg",
       B::LeftUpperLeg,
       MeshShape::Capsule,
       {0.15f * b, p.upperLegLength, 0.15f * b},
       {0, -p.upperLegLength * 0.5f, 0},
       d.pants,
       Volume::Struck},
      {"LeftLowerLeg",
       B::LeftLowerLeg,
       MeshShape::Capsule,
       {0.12f * b, p.lowerLegLength, 0.12f * b},
       {0, -p.lowerLegLength * 0.5f, 0},
       d.pants,
       Volume::Struck},
      {"LeftFoot",
       B::LeftFoot,
       MeshShape::Box,
       {0.10f * b, 0.08f, 0.24f},
       {0, 0.04f - p.ankleHeight, 0.05f},
       d.shoes,
       Volume::Striking},
  };
  // Each limb's parts hang straight below their bones, so the right side is the left one on the
  // mirrored bones; the order (torso, arms, legs, left before right) is the build order.
  std::vector<PartDef> parts = torso;
  // The walk goes over the limb tables while parts grows, so the insertions never disturb the list
  // being read. It yields 16 parts: four for the torso, then three for each of the four limbs.
  for (const std::vector<PartDef>* limb : {&leftArm, &leftLeg}) {
    parts.insert(parts.end(), limb->begin(), limb->end());
    for (const PartDef& left : *limb) parts.push_back(Mirrored(left));
  }
  return parts;
}

// Only fills in a description; nothing enters the scene until Build is called on it with a parent.
// A caller may still change a field before that, as the spikes do with their rotation.
MeshPart Piece(std::string name, MeshShape shape, Vector3 size, Vector3 position, Color color,
               std::string material = "Cloth", float smoothness = 0.35f, Color emission = Color::Clear()) {
  MeshPart m;
  m.name = std::move(name);
  m.shape = shape;
  m.size = size;
  m.position = position;
  m.color = color;
  m.material = std::move(material);
  m.smoothness = smoothness;
  m.emission = emission;
  return m;
}

// A trigger over the mesh, reporting to the HitterKavro beside it.
void AddVolume(GameObject& g, MeshShape shape, Vector3 size, bool player, bool hitter) {
  // No centre is set on the collider, so the object itself must already stand at the middle of the
  // volume. The caller sees to that by placing the mesh's object or, for a weapon, the strike
  // object.
  Collider* c = nullptr;
  switch (shape) {
    case MeshShape::Sphere: {
      auto* s = g.AddComponent<SphereCollider>();
      // The size holds a diameter: a hand-sized 0.12 would give a radius of 0.06.
      s->radius = size.x * 0.5f;
      c = s;
      break;
    }
    case MeshShape::Capsule:
    case MeshShape::Cylinder: {
      auto* s = g.AddComponent<CapsuleCollider>();
      s->radius = size.x * 0.5f;
      s->height = size.y;
      c = s;
      break;
    }
    default: {
      auto* s = g.AddComponent<BoxCollider>();
      s->size = size;
      c = s;
      break;
    }
  }
  // A trigger reports overlaps without pushing, so a strike cannot shove the posed bodies apart.
  c->isTrigger = true;
  auto* k = g.AddComponent<HitterKavro>();
  k->isPlayer = player;
  k->hitter = hitter;
}

// The caps a fighter may wear, one shown at random.
void BuildCaps(Transform& neck, const FighterDesign& d, const FighterProportions& p) {
  GameObject* caps = neck.gameObject().scene().CreateObject("Caps", &neck);
  // The same point as the centre of the head sphere, so every offset below is measured from the
  // middle of the head. A change to the head's centre in the parts table has to be made here too.
  const float top = p.headLength + 0.06f;
  caps->transform().SetLocalPosition({0, top, 0.01f});
  const Color hair{0.12f, 0.08f, 0.05f, 1.0f};
  std::vector<GameObject*> variants;
  // Creates an empty object under "Caps" and records it, so a new kind of cap needs only this call
  // and its pieces to be among the choices.
  auto variant = [&](const char* name) {
    GameObject* g = caps->scene().CreateObject(name, &caps->transform());
    variants.push_back(g);
    return &g->transform();
  };
  Transform* cap = variant("Cap");
  Piece("Crown", MeshShape::Sphere, {0.25f, 0.16f, 0.25f}, {0, 0.07f, 0}, d.gloves).Build(*cap);
  Piece("Brim", MeshShape::Box, {0.2f, 0.02f, 0.14f}, {0, 0.04f, 0.13f}, d.gloves).Build(*cap);
  Transform* band = variant("Headband");
  Piece("Band", MeshShape::Cylinder, {0.255f, 0.045f, 0.255f}, {0, 0.05f, 0}, d.shirt).Build(*band);
  Piece("Knot", MeshShape::Box, {0.05f, 0.05f, 0.1f}, {0, 0.05f, -0.14f}, d.shirt).Build(*band);
  Transform* bun = variant("Bun");
  Piece("Hair", MeshShape::Sphere, {0.25f, 0.14f, 0.25f}, {0, 0.06f, -0.01f}, hair, "Hair").Build(*bun);
  Piece("Knot", MeshShape::Sphere, Vector3::One() * 0.1f, {0, 0.13f, -0.08f}, hair, "Hair").Build(*bun);
  Transform* spikes = variant("Spikes");
  for (int i = 0; i < 5; ++i) {
    // Five spikes spread evenly: i = 0 gives x = -0.08 and -20 degrees, i = 2 stands upright in
    // the middle, i = 4 gives x = 0.08 and 20 degrees.
    const float x = -0.08f + 0.04f * static_cast<float>(i);
    MeshPart s = Piece("Spike", MeshShape::Box, {0.03f, 0.09f, 0.03f}, {x, 0.11f, 0.0f}, hair, "Hair");
    s.rotation = {0, 0, -20.0f + 10.0f * static_cast<float>(i)};
    s.Build(*spikes);
  }
  auto* enabler = caps->AddComponent<CapEnabler>();
  for (GameObject* g : variants) enabler->caps.emplace_back(g);
}

void BuildSpeedLines(GameObject& root, CharController& fighter) {
  GameObject* lines = root.scene().CreateObject("SpeedLines", &root.transform());
  const Color glow{1.0f, 1.0f, 1.0f, 0.7f};
  // Centres of the streaks in the root's axes, all behind the fighter. Each streak is 0.9 long in
  // z, so the one centred at -0.7 reaches from -1.15 to -0.25.
  const std::array<Vector3, 7> at = {Vector3{-0.35f, 0.4f, -0.7f}, Vector3{0.3f, 0.7f, -0.9f},
                                     Vector3{-0.25f, 1.0f, -1.1f}, Vector3{0.4f, 1.2f, -0.8f},
                                     Vector3{-0.4f, 1.45f, -1.0f}, Vector3{0.2f, 1.65f, -0.75f},
                                     Vector3{0.0f, 0.2f, -1.2f}};
  for (const Vector3& p : at) {
    MeshPart m = Piece("Line", MeshShape::Box, {0.015f, 0.015f, 0.9f}, p, glow, "Glow", 0.0f, glow);
    m.Build(lines->transform()).GetComponent<MeshRenderer>()->castShadows = false;
  }
  // Built hidden; the fighter keeps the parent object, so one switch shows or hides all the
  // streaks.
  lines->SetActive(false);
  fighter.speedParticles = lines;
}

}  // namespace

void PoseFighter::PlacePose(PoseDataHolder& holder, const PoseDef& pose) {
  // The flag must be set before OnValidate, which creates the missing points; the code below
  // dereferences them without a check.
  holder.createPositions = true;
  holder.OnValidate();
  PoseDataHolder::PosTransform& t = holder.initTransform;
  t.standPos->SetLocalPosition({});
  t.standPos->SetLocalRotation(Quaternion::Identity());
  auto points = t.Joints();
  // Joints and pose points are paired by index, so the pose must list its points in the order of
  // Joints() and have at least as many.
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i]->get()->SetLocalPosition(pose.points[i]);
    points[i]->get()->SetLocalRotation(Quaternion::Identity());
  }
  // A wrist point turns the hand's -y axis on along the forearm, elbow to wrist. The solver turns
  // a hand to its target's rotation, so the weapon in it points on from the forearm as posed.
  for (auto [wrist, elbow] : {std::pair{&t.leftWrist, &t.leftElbow}, std::pair{&t.rightWrist, &t.rightElbow}}) {
    const Vector3 along = (*wrist)->localPosition() - (*elbow)->localPosition();
    // Elbow and wrist less than a millimetre apart give no usable direction, so such a wrist keeps
    // the identity rotation set above. Otherwise a wrist 0.25 straight ahead of its elbow turns
    // the hand's -y axis to point forward.
    if (along.SqrMagnitude() > 1e-6f) (*wrist)->SetLocalRotation(Quaternion::FromToRotation(Vector3::Down(), along));
  }
}

GameObject& PoseFighter::BuildWeapon(Transform& holder, const WeaponDef& w, bool player) {
  GameObject* weapon = holder.gameObject().scene().CreateObject(w.name, &holder);
  Transform& t = weapon->transform();
  const float L = w.length;
  const std::string metal = "Metal";
  // The middle of a stretch between two distances from the grip, down the -y axis; a negative
  // distance lies behind the fist. The knife's grip, from -0.06 to 0.08, is 0.14 long and centred
  // at y = -0.01. The mesh's length is given separately and does not follow from this call.
  auto along = [](float from, float to) { return Vector3{0, -(from + to) * 0.5f, 0}; };
  // Names are matched exactly, capitals included. The weapon's length must exceed what a shape
  // subtracts from it, such as 0.3 for the bat's barrel, or the mesh would have no positive
  // length.
  if (w.name == "Knife") {
    Piece("Grip", MeshShape::Cylinder, {0.035f, 0.14f, 0.035f}, along(-0.06f, 0.08f), w.handle, "Wood").Build(t);
    Piece("Blade", MeshShape::Box, {0.05f, L - 0.08f, 0.012f}, along(0.08f, L), w.blade, metal, 0.8f).Build(t);
  } else if (w.name == "Bat") {
    Piece("Grip", MeshShape::Cylinder, {0.04f, 0.4f, 0.04f}, along(-0.08f, 0.32f), w.handle, "Wood").Build(t);
    Piece("Barrel", MeshShape::Capsule, {0.085f, L - 0.3f, 0.085f}, along(0.3f, L), w.blade, "Wood", 0.5f).Build(t);
  } else if (w.name == "Axe") {
    Piece("Haft", MeshShape::Cylinder, {0.04f, L + 0.08f, 0.04f}, along(-0.08f, L), w.handle, "Wood").Build(t);
    // Set 0.09 off the haft in z, so the head stands out to one side: it covers -0.02 to 0.20
    // across the haft and ends 0.02 short of the tip.
    Piece("Head", MeshShape::Box, {0.03f, 0.16f, 0.22f}, {0, -(L - 0.1f), 0.09f}, w.blade, metal, 0.7f).Build(t);
  } else if (w.name == "Hammer") {
    Piece("Haft", MeshShape::Cylinder, {0.04f, L + 0.08f, 0.04f}, along(-0.08f, L - 0.06f), w.handle, "Wood").Build(t);
    Piece("Head", MeshShape::Box, {0.13f, 0.13f, 0.26f}, {0, -(L - 0.07f), 0}, w.blade, metal, 0.6f).Build(t);
  } else if (w.name == "Spear") {
    Piece("Shaft", MeshShape::Cylinder, {0.035f, L - 0.12f, 0.035f}, along(-0.25f, L - 0.37f), w.handle, "Wood")
        .Build(t);
    Piece("Point", MeshShape::Box, {0.07f, 0.2f, 0.02f}, {0, -(L - 0.1f), 0}, w.blade, metal, 0.8f).Build(t);
  } else {  // a sword, and the shape of any weapon we have no drawing for
    Piece("Grip", MeshShape::Cylinder, {0.035f, 0.16f, 0.035f}, along(-0.08f, 0.08f), w.handle, "Leather").Build(t);
    Piece("Guard", MeshShape::Box, {0.04f, 0.03f, 0.22f}, {0, -0.09f, 0}, w.handle, metal, 0.7f).Build(t);
    Piece("Blade", MeshShape::Box, {0.015f, L - 0.1f, 0.06f}, along(0.1f, L), w.blade, metal, 0.85f).Build(t);
  }
  // One striking volume over the length past the fist.
  GameObject* edge = weapon->scene().CreateObject("Strike", &t);
  // For a length of 1.0 the box is 0.94 long and centred at y = -0.53, covering 0.06 to 1.0. The
  // stretch inside the fist does not strike.
  edge->transform().SetLocalPosition(along(0.06f, L));
  AddVolume(*edge, MeshShape::Box, {0.1f, L - 0.06f, 0.1f}, player, true);
  GameObject* spark = weapon->scene().CreateObject("HitSpark", &t);
  auto* burst = spark->AddComponent<ParticleBurst>();
  // The spark hangs under the weapon, so with this on, merely showing the weapon would set off a
  // burst.
  burst->playOnEnable = false;
  burst->useUnscaledTime = true;
  burst->count = 26;
  burst->lifetime = 0.5f;
  burst->speedMin = 2.0f;
  burst->speedMax = 5.0f;
  burst->spreadDegrees = 180.0f;
  burst->sizeStart = 0.09f;
  burst->flashSize = 0.5f;
  // Relies on AddVolume above having put the HitterKavro on the strike object.
  edge->GetComponent<HitterKavro>()->hitEffect = burst;
  weapon->SetActive(false);
  return *weapon;
}

std::vector<AngleCharacterData> PoseFighter::BuildRoster(const FighterRoster& roster, const PoseFightAssets& assets) {
  std::vector<AngleCharacterData> out;
  for (std::size_t i = 0; i < roster.fighters.size(); ++i) {
    AngleCharacterData entry;
    // The index travels with the design because Build uses it to look up the fighter's weapons.
    // Roster order and the assets' weapon assignments must therefore stay in step.
    entry.playerTemplate = PlayerTemplate(roster.fighters[i], assets, i);
    entry.opponentTemplate = OpponentTemplate(roster.fighters[i], assets, i);
    out.push_back(std::move(entry));
  }
  return out;
}

Template PoseFighter::PlayerTemplate(const FighterDesign& design, const PoseFightAssets& assets, std::size_t index) {
  // The builder runs later, whenever the template is copied, so it captures everything by value;
  // references to the arguments could be dangling by then.
  return Template(design.name, [design, assets, index](GameObject& root) { Build(root, design, assets, index, true); });
}

Template PoseFighter::OpponentTemplate(const FighterDesign& design, const PoseFightAssets& assets, std::size_t index) {
  const FighterDesign opponent = design.AsOpponent();
  // Named after the base design, even where the opponent's own values carry another name, so both
  // templates of a roster entry share one name.
  return Template(design.name,
                  [opponent, assets, index](GameObject& root) { Build(root, opponent, assets, index, false); });
}

void PoseFighter::Build(GameObject& root, const FighterDesign& d, const PoseFightAssets& assets, std::size_t index,
                        bool player) {
  Scene& scene = root.scene();
  const FighterProportions p = d.Proportions();
  auto* fighter = root.AddComponent<CharController>();
  // The volumes need a body to move with; the root is moved by the level, never by forces.
  auto* body = root.AddComponent<Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;

  // 0: the skeleton, its animator and its solver.
  GameObject& skeleton = FighterSkeleton::Build(root.transform(), p);
  Animator& animator = FighterAnimations::AttachAnimator(skeleton, p);
  auto* ik = skeleton.AddComponent<FullBodyIk>();
  ik->animator = &animator;
  fighter->fBik = ik;
  fighter->myAnim = &animator;

  auto bone = [&](B b) { return animator.GetBoneTransform(b); };
  for (const PartDef& part : Parts(d, p)) {
    Transform* at = bone(part.bone);
    if (!at) continue;
    GameObject& g = Piece(part.name, part.shape, part.size, part.centre, part.color).Build(*at);
    fighter->myRenderer.emplace_back(g.GetComponent<MeshRenderer>());
    if (part.volume != Volume::None) AddVolume(g, part.shape, part.size, player, part.volume == Volume::Striking);
  }
  // Face, neck and belt, as the fist-fight fighter wears them.
  if (Transform* neck = bone(B::Neck)) {
    const float headCentre = p.headLength + 0.06f;
    for (float x : {-0.04f, 0.04f})
      Piece("Eye", MeshShape::Sphere, Vector3::One() * 0.03f, {x, headCentre + 0.02f, 0.11f},
            {0.05f, 0.05f, 0.08f, 1.0f}, "Eyes", 0.8f)
          .Build(*neck);
    GameObject& n = Piece("NeckSkin", MeshShape::Cylinder, {0.09f, p.headLength + 0.02f, 0.09f},
                          {0, (p.headLength + 0.02f) * 0.5f, 0}, d.skin)
                        .Build(*neck);
    fighter->myRenderer.emplace_back(n.GetComponent<MeshRenderer>());
    BuildCaps(*neck, d, p);
  }
  if (Transform* hips = bone(B::Hips))
    Piece("Belt", MeshShape::Box, {0.31f * d.bulk, 0.05f, 0.21f * d.bulk}, {0, p.spineLength, 0}, d.shoes, "Leather",
          0.6f)
        .Build(*hips);

  // The weapons in the right fist, pointing on from the forearm: the player's in catalogue order
  // (the selector's ids index it), an opponent's as its list has them.
  const FighterWeapons& ids = assets.WeaponsOf(index);
  if (Transform* hand = bone(B::RightHand)) {
    GameObject* holder = scene.CreateObject("WeaponHolder", &hand->transform());
    holder->transform().SetLocalPosition({0, -0.05f, 0});
    // Dipped a little below the forearm's line: a weapon thrust at chest height stays there.
    holder->transform().SetLocalEulerAngles({10.0f, 0, 0});
    if (player || ids.opponentWeapons.empty())
      for (const WeaponDef& w : assets.weapons)
        fighter->weapons.emplace_back(&BuildWeapon(holder->transform(), w, player));
    else
      for (int id : ids.opponentWeapons)
        fighter->weapons.emplace_back(
            &BuildWeapon(holder->transform(), assets.weapons[static_cast<std::size_t>(id)], player));
  }
  fighter->weaponId = ids.weaponId;
  fighter->coinWeaponId = ids.coinWeaponId;
  fighter->rewardWeaponId = ids.rewardWeaponId;

  // 1: the effectors, on their bones in the rest pose; the circles grab them.
  GameObject* effectors = scene.CreateObject("Effectors", &root.transform());
  for (int e = 0; e < kIkEffectorCount; ++e) {
    const auto which = static_cast<IkEffector>(e);
    GameObject* g = scene.CreateObject(std::string(FullBodyIk::Name(which)) + " Effector", &effectors->transform());
    if (Transform* b = ik->GetBone(which)) g->transform().SetPositionAndRotation(b->position(), b->rotation());
    g->AddComponent<AssociateCollider>()->OnValidate();
    ik->effector(which).target = &g->transform();
  }
  // A dragged hand keeps its weapon on from the forearm, from the elbow's effector.
  for (auto [hand, elbow] : {std::pair{IkEffector::LeftHand, IkEffector::LeftElbow},
                             std::pair{IkEffector::RightHand, IkEffector::RightElbow}})
    if (Transform* t = ik->effector(hand).target.get())
      t->GetComponent<AssociateCollider>()->alignFrom = ik->effector(elbow).target;

  // 2: the player's own stored pose, on the root; the level hands the opponent its poses.
  GameObject* poseData = scene.CreateObject("PoseData", &root.transform());
  auto* holder = poseData->AddComponent<PoseDataHolder>();
  PlacePose(*holder, assets.playerPose);
  if (player) fighter->myPosData = holder;

  // 3, 4: the speed lines of the charge and the cameras' follow point.
  BuildSpeedLines(root, *fighter);
  GameObject* cam = scene.CreateObject("TargetCam", &root.transform());
  cam->transform().SetLocalPosition({0, p.HipsHeight() + p.spineLength + p.chestLength, 0});
  fighter->targetCam = &cam->transform();

  fighter->getPosPositions = true;
  fighter->OnValidate();
  std::vector<Transform*> stack{&root.transform()};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject().layer = player ? RagdollFighter::kPlayerLayer : RagdollFighter::kEnemyLayer;
    for (Transform* c : t->children()) stack.push_back(c);
  }
}

}  // namespace rb
