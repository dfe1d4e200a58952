// Rigid bodies, contacts, triggers, ray casts, forces and joints on the Bullet world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/BulletBlockPool.h"
#include "platform/Physics.h"
#include "support/RagdollRig.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using test::SceneFixture;

// Records the contacts its object is told about.
struct ContactLog : Component {
  // Collisions are copied in, because the tests read them after the steps that reported them have
  // ended. The element count doubles as the number of callbacks received.
  std::vector<Collision> collisions;
  // Only the other object's name is kept, so comparing the whole vector with a one-element list
  // checks both who was met and that it was reported once.
  std::vector<std::string> triggers;
  void OnCollisionEnter(const Collision& c) override { collisions.push_back(c); }
  void OnTriggerEnter(Collider& other) override { triggers.push_back(other.gameObject().name); }
};

// Moves its object in game code, every physics step.
struct Mover : Component {
  Vector3 speed;
  // Scaling by Time::deltaTime makes `speed` a rate per second: {2, 0, 0} over two seconds of
  // steps adds up to 4 along x.
  void FixedUpdate() override { transform().Translate(speed * Time::deltaTime, true); }
};

// A scene with physics switched on in the constructor, before a test can create anything. The
// helpers set the pose before they add the collider and body, so the components are added to an
// object already in its place.
struct World : SceneFixture {
  World() { UsePhysics(); }

  // A mass of 0 adds no Rigidbody: the collider is then static, or, when an object above it has a
  // body, becomes a part of that body. The test of lopsided bodies relies on the second case.
  GameObject* Box(const std::string& name, Vector3 pos, Vector3 size, float mass, Transform* parent = nullptr) {
    GameObject* g = Create(name, parent);
    g->transform().SetPosition(pos);
    g->AddComponent<BoxCollider>()->size = size;
    // Tests that want a kinematic body still pass a positive mass, since without one there is no
    // Rigidbody to set isKinematic on.
    if (mass > 0) g->AddComponent<Rigidbody>()->mass = mass;
    return g;
  }
  // The centre is at -0.5 and the height is 1, so the top face lies at y = 0. Resting heights
  // elsewhere follow from that: a unit box rests at 0.5, a ball at its radius.
  GameObject* Ground() { return Box("ground", {0, -0.5f, 0}, {40, 1, 40}, 0); }
  GameObject* Ball(const std::string& name, Vector3 pos, float radius, float mass) {
    GameObject* g = Create(name);
    g->transform().SetPosition(pos);
    g->AddComponent<SphereCollider>()->radius = radius;
    g->AddComponent<Rigidbody>()->mass = mass;
    return g;
  }
};

// The box's underside starts 3.5 above the ground, a fall of roughly 0.8 s under ordinary gravity.
// The first checks at 0.5 s therefore see it in the air, and the later ones see it at rest:
// upright, hardly moving and not shifted sideways.
TEST(PhysicsBodies, BoxFallsAndRestsOnStaticGround) {
  World w;
  w.Ground();
  GameObject* box = w.Box("box", {0.3f, 4, -0.2f}, {1, 1, 1}, 2);
  auto* body = box->GetComponent<Rigidbody>();
  w.StepSeconds(0.5f);
  EXPECT_LT(body->velocity().y, -1.0f);  // falling, and the Transform follows
  EXPECT_LT(box->transform().position().y, 4.0f);
  w.StepSeconds(3.0f);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.03f);
  EXPECT_NEAR(box->transform().position().x, 0.3f, 0.01f);
  EXPECT_LT(body->velocity().Magnitude(), 0.05f);
  EXPECT_LT(Quaternion::Angle(box->transform().rotation(), Quaternion::Identity()), 1.0f);
}

TEST(PhysicsBodies, KinematicMovedByTransformPushesDynamicBody) {
  World w;
  w.Ground();
  GameObject* pusher = w.Box("pusher", {-2, 0.5f, 0}, {1, 1, 1}, 1);
  pusher->GetComponent<Rigidbody>()->isKinematic = true;
  GameObject* crate = w.Box("crate", {0, 0.5f, 0}, {1, 1, 1}, 1);
  const float speed = 2.0f;
  // The pusher has no velocity set on it. Its Transform is moved each step, and the body has to
  // derive from that move both the velocity checked at the end and the push on the crate.
  pusher->AddComponent<Mover>()->speed = {speed, 0, 0};
  w.StepSeconds(2.0f);
  const float pusherX = pusher->transform().position().x;
  // The pusher starts at -2 and covers 2 * 2 = 4, ending at 2. The facing sides begin 1 apart, so
  // contact comes after about 0.5 s and the crate is pushed for the rest of the run.
  EXPECT_NEAR(pusherX, 2.0f, 0.05f);
  // Two unit boxes touching face to face have centres 1 apart, so 0.9 leaves room for an overlap
  // of up to 0.1.
  EXPECT_GT(crate->transform().position().x, pusherX + 0.9f);                  // ahead of the pusher, not inside it
  EXPECT_NEAR(pusher->GetComponent<Rigidbody>()->velocity().x, speed, 0.01f);  // from the move
}

TEST(PhysicsContacts, CollisionEnterReachesBothPartiesOncePerTouchStart) {
  World w;
  GameObject* ground = w.Ground();
  GameObject* box = w.Box("box", {0, 2, 0}, {1, 1, 1}, 1);
  auto* groundLog = ground->AddComponent<ContactLog>();
  auto* boxLog = box->AddComponent<ContactLog>();
  // The underside falls 1.5, which takes a little over half a second. The box then lies on the
  // ground for more than a second, and that lasting contact must not add further entries.
  w.StepSeconds(2.0f);  // lands and rests
  ASSERT_EQ(boxLog->collisions.size(), 1u);
  ASSERT_EQ(groundLog->collisions.size(), 1u);
  // This reference and `onGround` point into the logs' vectors. The second landing appends to both
  // vectors and may reallocate them, so neither reference may be used after the next steps.
  const Collision& onBox = boxLog->collisions[0];
  EXPECT_EQ(onBox.gameObject.get(), ground);
  EXPECT_EQ(onBox.collider.get(), ground->GetComponent<Collider>());
  EXPECT_FALSE(onBox.rigidbody);  // the ground is static
  EXPECT_GT(onBox.contactCount, 0);
  // Each party gets the normal pointing from the other one toward itself, so the same touch reads
  // as +y for the box and as -y for the ground below.
  EXPECT_GT(onBox.contacts[0].normal.y, 0.9f);  // from the ground toward the box
  EXPECT_LT(onBox.relativeVelocity.y, -3.0f);   // it was falling onto the ground
  const Collision& onGround = groundLog->collisions[0];
  EXPECT_EQ(onGround.gameObject.get(), box);
  EXPECT_EQ(onGround.rigidbody.get(), box->GetComponent<Rigidbody>());
  EXPECT_LT(onGround.contacts[0].normal.y, -0.9f);

  box->transform().SetPosition({0, 2, 0});  // lifted: a new touch starts when it lands again
  w.StepSeconds(2.0f);
  // Two entries mean that lifting the box by its Transform ended the first touch. Had the pair
  // still counted as touching, the second landing would have gone unreported.
  EXPECT_EQ(boxLog->collisions.size(), 2u);
  EXPECT_EQ(groundLog->collisions.size(), 2u);
}

TEST(PhysicsContacts, TriggerReportsEnterToBothAndDoesNotStopTheBody) {
  World w;
  GameObject* zone = w.Box("zone", {0, 0, 0}, {2, 0.5f, 2}, 0);
  // The zone has no Rigidbody, so this is a static trigger, and the moving ball is the only party
  // with a body. Both must be told all the same.
  zone->GetComponent<Collider>()->isTrigger = true;
  auto* zoneLog = zone->AddComponent<ContactLog>();
  GameObject* ball = w.Ball("ball", {0, 2, 0}, 0.25f, 1);
  auto* ballLog = ball->AddComponent<ContactLog>();
  w.StepSeconds(1.5f);
  EXPECT_EQ(zoneLog->triggers, std::vector<std::string>{"ball"});
  EXPECT_EQ(ballLog->triggers, std::vector<std::string>{"zone"});
  EXPECT_TRUE(zoneLog->collisions.empty());
  // In 1.5 s of free fall the ball drops about 11 from y = 2. A ball held up by the zone would
  // have stayed above 0, so -2 tells the two outcomes apart clearly.
  EXPECT_LT(ball->transform().position().y, -2.0f);  // fell through
}

TEST(PhysicsContacts, IgnoredPairsAndLayersPassThrough) {
  enum class Ignore { Nothing, Pair, Layers };
  // The Nothing pass is the control: it shows that the box does land and log one contact when no
  // ignore rule is set, so the other two passes can't succeed merely because nothing ever touches.
  for (Ignore ignore : {Ignore::Nothing, Ignore::Pair, Ignore::Layers}) {
    World w;
    GameObject* ground = w.Ground();
    GameObject* box = w.Box("box", {0, 1, 0}, {1, 1, 1}, 1);
    // The layer is set in all three passes, but it only matters once the pair (0, 9) is ignored.
    // The ground's layer is left alone, which is why the rule names layer 0 for it.
    box->layer = 9;
    auto* log = box->AddComponent<ContactLog>();
    if (ignore == Ignore::Pair)
      Physics::IgnoreCollision(ground->GetComponent<Collider>(), box->GetComponent<Collider>());
    if (ignore == Ignore::Layers) Physics::IgnoreLayerCollision(0, 9);
    w.StepSeconds(1.0f);
    // The rule is set through a static call that names no world, so it is switched off again here,
    // before the checks, and not left for the next pass or for other tests.
    Physics::IgnoreLayerCollision(0, 9, false);
    // Resting puts the centre at 0.5, while one second of free fall from 1 takes it to about -4.
    // The threshold of 0.4 lies just below the resting height.
    const bool landed = box->transform().position().y > 0.4f;
    EXPECT_EQ(landed, ignore == Ignore::Nothing) << static_cast<int>(ignore);
    EXPECT_EQ(log->collisions.size(), ignore == Ignore::Nothing ? 1u : 0u) << static_cast<int>(ignore);
  }
}

// No step is taken in this test, so the casts must find colliders that have only just been
// created, and must notice a layer that changes between one cast and the next.
TEST(PhysicsQueries, RaycastHonoursDistanceLayersAndTheIgnoreLayer) {
  World w;
  GameObject* near = w.Box("near", {0, 0, 5}, {1, 1, 1}, 1);
  GameObject* far = w.Box("far", {0, 0, 10}, {1, 1, 1}, 0);
  near->GetComponent<Rigidbody>()->useGravity = false;
  near->layer = 8;
  struct Case {
    const char* what;
    Vector3 direction;
    float maxDistance;
    int mask;
    int nearLayer;
    // Null means that the ray should hit nothing. `distance` is then not read.
    const GameObject* expected;
    float distance;
  };
  // Near faces lie half a box before the centres: 5 - 0.5 = 4.5 and 10 - 0.5 = 9.5. A limit of 4.0
  // ends before the first face. The mask ~(1 << 8) clears only layer 8, so the ray passes through
  // `near` and reaches `far`. The last two rows put `near` on the ignore layer: the default mask
  // skips it, and AllLayers brings it back.
  const Case cases[] = {
      {"nearest first", {0, 0, 1}, kInfinity, Physics::DefaultRaycastLayers, 8, near, 4.5f},
      {"wrong way", {0, 0, -1}, kInfinity, Physics::DefaultRaycastLayers, 8, nullptr, 0},
      {"too short", {0, 0, 1}, 4.0f, Physics::DefaultRaycastLayers, 8, nullptr, 0},
      {"masked out", {0, 0, 1}, kInfinity, ~(1 << 8), 8, far, 9.5f},
      {"ignore-raycast layer",
       {0, 0, 1},
       kInfinity,
       Physics::DefaultRaycastLayers,
       Physics::IgnoreRaycastLayer,
       far,
       9.5f},
      {"ignore-raycast asked for", {0, 0, 1}, kInfinity, Physics::AllLayers, Physics::IgnoreRaycastLayer, near, 4.5f},
  };
  for (const Case& c : cases) {
    near->layer = c.nearLayer;
    RaycastHit hit;
    const bool got = Physics::Raycast({0, 0, 0}, c.direction, hit, c.maxDistance, c.mask);
    // This must be an ASSERT: if a ray hit where nothing was expected, the lines below would go
    // through a null `expected`.
    ASSERT_EQ(got, c.expected != nullptr) << c.what;
    if (!got) continue;
    EXPECT_EQ(&hit.transform->gameObject(), c.expected) << c.what;
    EXPECT_EQ(hit.collider, c.expected->GetComponent<Collider>()) << c.what;
    // For `far`, which was built with mass 0, GetComponent finds no Rigidbody, so this also checks
    // that a static hit reports no body.
    EXPECT_EQ(hit.rigidbody, c.expected->GetComponent<Rigidbody>()) << c.what;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3f) << c.what;
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f) << c.what;
  }
}

// Rays from afar that pass close to the edge of a part lying far off its body's centre of mass.
TEST(PhysicsQueries, RaycastReachesTheEdgesOfLopsidedBodiesFromAfar) {
  World w;
  GameObject* body = w.Box("body", {0, 0, 0}, {2, 2, 2}, 1);
  body->GetComponent<Rigidbody>()->isKinematic = true;
  // The knob has no body of its own and joins the one above it, 3 away from that body's origin.
  // The result is a compound whose shape reaches much further on one side than on the other.
  GameObject* knob = w.Box("knob", {3, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, &body->transform());
  const Vector3 diagonal = Vector3{1, -1, 0}.Normalized();
  struct Case {
    const char* what;
    Vector3 from, direction;
    bool hits;
  };
  // The knob's half size is 0.25, so z = 0.2 is just inside its edge and z = 0.35 just outside.
  // The slanting rays start at (-37, 40) and drop 1 for each 1 along x, reaching (3, 0) after 40.
  // They cross y = 1 at x = 2, clear of the large box, which ends at x = 1, so only the knob can
  // be hit.
  const Case cases[] = {
      {"straight down onto its edge", {3, 60, 0.2f}, {0, -1, 0}, true},
      {"straight down past it", {3, 60, 0.35f}, {0, -1, 0}, false},
      {"slanting down onto its edge", {-37, 40, 0.2f}, diagonal, true},
      {"slanting down past it", {-37, 40, 0.35f}, diagonal, false},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    const bool got = Physics::Raycast(c.from, c.direction, hit, 500.0f);
    ASSERT_EQ(got, c.hits) << c.what;
    if (got) {
      EXPECT_EQ(hit.collider, knob->GetComponent<Collider>()) << c.what;
    }
  }
}

TEST(PhysicsForces, ForceModesChangeVelocityAsMassSays) {
  struct Case {
    ForceMode mode;
    float mass;
    float push;
    float velocityNow;        // right after the call
    float velocityAfterStep;  // after one step of 0.02 s
  };
  // Impulse divides by mass: 4 / 2 = 2 and 4 / 0.5 = 8. VelocityChange ignores mass: 4. Both act
  // at once. Force and Acceleration leave the velocity alone until a step integrates them: 100 / 2
  // * 0.02 = 1 and 10 * 0.02 = 0.2.
  const Case cases[] = {
      {ForceMode::Impulse, 2.0f, 4.0f, 2.0f, 2.0f},        {ForceMode::Impulse, 0.5f, 4.0f, 8.0f, 8.0f},
      {ForceMode::VelocityChange, 2.0f, 4.0f, 4.0f, 4.0f}, {ForceMode::Force, 2.0f, 100.0f, 0.0f, 1.0f},
      {ForceMode::Acceleration, 2.0f, 10.0f, 0.0f, 0.2f},
  };
  for (const Case& c : cases) {
    World w;
    GameObject* ball = w.Ball("ball", {0, 5, 0}, 0.5f, c.mass);
    auto* body = ball->GetComponent<Rigidbody>();
    body->useGravity = false;
    body->AddForce({c.push, 0, 0}, c.mode);
    EXPECT_NEAR(body->velocity().x, c.velocityNow, 1e-4f) << static_cast<int>(c.mode) << " mass " << c.mass;
    // The step length is passed explicitly because the expected values for Force and Acceleration
    // are proportional to it.
    w.physics->Step(0.02f);
    EXPECT_NEAR(body->velocity().x, c.velocityAfterStep, 1e-4f) << static_cast<int>(c.mode) << " mass " << c.mass;
  }
}

TEST(PhysicsForces, ContinuousBodiesDoNotTunnelThroughThinWalls) {
  // The discrete pass is the control: it must go through the wall, which shows that the speed is
  // high enough for the continuous pass to prove something.
  for (CollisionDetectionMode mode : {CollisionDetectionMode::Discrete, CollisionDetectionMode::Continuous}) {
    World w;
    w.Box("wall", {0, 0, 5}, {4, 4, 0.1f}, 0);
    GameObject* fist = w.Ball("fist", {0, 0, 0}, 0.05f, 0.5f);
    auto* body = fist->GetComponent<Rigidbody>();
    body->useGravity = false;
    body->collisionDetectionMode = mode;
    body->SetVelocity({0, 0, 150});  // three metres per step
    w.StepSeconds(0.2f);
    // The wall is 0.1 thick and centred at z = 5, and the fist has a radius of 0.05, so a fist
    // stopped by it stays near 4.9. An unhindered one is carried to about 30 in 0.2 s.
    const bool stopped = fist->transform().position().z < 5.0f;
    EXPECT_EQ(stopped, mode == CollisionDetectionMode::Continuous) << "z " << fist->transform().position().z;
  }
}

// A fist covering more than its own size per step meets a heavy ball: looking ahead, the pair's
// contact starts before they overlap and stops the fist at the surface; each new touch is told
// once, even when the fist only drew back within the lookahead.
TEST(PhysicsContacts, LookingAheadStopsFastBodiesAtTheSurfaceAndTellsEachTouch) {
  for (float lookahead : {0.0f, 0.1f}) {
    World w;
    GameObject* fist = w.Ball("fist", {0, 0, 0}, 0.05f, 0.5f);
    // A hundred times the fist's mass, so the head hardly gives way and the depth measured below
    // comes from the contact and not from the head retreating.
    GameObject* head = w.Ball("head", {0, 0, 0.2f}, 0.05f, 50.0f);
    auto* log = fist->AddComponent<ContactLog>();
    for (GameObject* g : {fist, head}) {
      auto* body = g->GetComponent<Rigidbody>();
      body->useGravity = false;
      body->contactLookahead = lookahead;
    }
    auto* body = fist->GetComponent<Rigidbody>();
    float deepest = 0.0f;
    // The second punch begins where the first one ended, with the pair still close together. That
    // is the case in which a new touch could be mistaken for the old one going on.
    for (int punch = 0; punch < 2; ++punch) {
      // Back off to 3 cm from the surface (within the lookahead), then 6 m/s at it.
      head->GetComponent<Rigidbody>()->SetVelocity({});
      // The position is taken relative to the head, which the first punch may have shifted.
      // Touching centres are 0.05 + 0.05 = 0.1 apart, so 0.13 leaves the gap of 3 cm.
      fist->transform().SetPosition(head->transform().position() - Vector3{0, 0, 0.13f});
      body->SetVelocity({0, 0, 6});
      for (int step = 0; step < 5; ++step) {
        w.Step();
        // 0.1 is the sum of the radii, so the difference is the overlap and is negative while they
        // are apart. It is sampled after each step, since the solver pushes the pair out again and
        // a look at the end would miss the worst moment.
        deepest = std::max(deepest, 0.1f - (head->transform().position() - fist->transform().position()).Magnitude());
      }
    }
    if (lookahead > 0)
      EXPECT_LT(deepest, 0.01f);
    else
      EXPECT_GT(deepest, 0.03f);  // what looking ahead prevents
    // One touch for each punch is expected with and without the lookahead, so a contact that
    // starts before the surfaces meet must neither be counted twice nor hide the second punch.
    EXPECT_EQ(log->collisions.size(), 2u) << "lookahead " << lookahead;
  }
}

TEST(PhysicsJoints, HingeMotorLimitsAndSpringTurnAboutItsAxis) {
  World w;
  GameObject* bar = w.Create("bar");
  bar->transform().SetPosition({0, 3, 0});
  auto* shape = bar->AddComponent<BoxCollider>();
  shape->size = {1, 0.1f, 0.1f};
  // Shifting the box by half its length makes it run from x = 0 to x = 1 of the object. The
  // object's origin, where the joint holds it, is then the bar's end.
  shape->center = {0.5f, 0, 0};
  auto* body = bar->AddComponent<Rigidbody>();
  body->useGravity = false;
  auto* hinge = bar->AddComponent<HingeJoint>();  // anchored to the world at the bar's end
  hinge->axis = {0, 0, 1};
  hinge->useMotor = true;
  // The motor turns at 90 degrees per second, and 25 steps of 0.02 s make half a second, hence the
  // 45 degrees expected below.
  hinge->motor = {90, 100};
  for (int i = 0; i < 25; ++i) w.physics->Step(0.02f);
  EXPECT_NEAR(hinge->angle(), 45.0f, 2.5f);  // right-handed about +Z, like Quaternion::AngleAxis
  // The joint's reported angle and the Transform must agree. Comparing them directly keeps this
  // check independent of how exactly the motor reached its speed.
  EXPECT_LT(Quaternion::Angle(bar->transform().rotation(), Quaternion::AngleAxis(hinge->angle(), Vector3::Forward())),
            0.5f);

  hinge->useMotor = false;
  hinge->useLimits = true;
  // The bar stands at about 45 degrees here, already above the upper limit of 30. With gravity on,
  // its weight along +x turns it downward, a negative angle about +Z, until the lower limit stops
  // it.
  hinge->limits = {-10, 30};
  body->useGravity = true;
  for (int i = 0; i < 100; ++i) w.physics->Step(0.02f);
  EXPECT_NEAR(hinge->angle(), -10.0f, 0.5f);  // hangs on its lower limit

  // The limits have to go first: the spring's target of 60 degrees lies beyond the upper limit of
  // 30 and could not be reached with them on.
  hinge->useLimits = false;
  hinge->useSpring = true;
  hinge->spring = {500, 20, 60};
  for (int i = 0; i < 100; ++i) w.physics->Step(0.02f);
  EXPECT_NEAR(hinge->angle(), 60.0f, 1.5f);
  // The hinge holds the object's origin, so the Transform's position must stay put however far the
  // bar has turned.
  EXPECT_NEAR(Vector3::Distance(bar->transform().position(), {0, 3, 0}), 0.0f, 0.01f);

  // Limits alone written to a joint that has been running: they still reach it.
  hinge->useSpring = false;
  hinge->useLimits = true;
  // `max` keeps its earlier value of 30. The bar is near 60 degrees when the spring lets go, so
  // gravity brings it down through the range until the new minimum stops it at 20.
  hinge->limits.min = 20;
  for (int i = 0; i < 100; ++i) w.physics->Step(0.02f);
  EXPECT_NEAR(hinge->angle(), 20.0f, 0.5f);
}

// A capsule arm on a kinematic shoulder, turning about Z.
struct ArmRig {
  GameObject* shoulder;
  GameObject* arm;
  ConfigurableJoint* joint;
  // Rotation from the joint's own axes to the arm's local axes. Aim needs it because
  // targetRotation is expressed in the joint's axes.
  Quaternion jointSpace;

  // Builds the shoulder first, since the arm is created beneath it and the joint connects to its
  // body. The arm gets no position of its own, so its origin stays on the shoulder at y = 3.
  explicit ArmRig(World& w) {
    shoulder = w.Create("shoulder");
    shoulder->transform().SetPosition({0, 3, 0});
    shoulder->AddComponent<Rigidbody>()->isKinematic = true;
    arm = w.Create("arm", &shoulder->transform());
    auto* cap = arm->AddComponent<CapsuleCollider>();
    // Direction 0 lays the capsule along x. With a height of 0.6 and its centre at 0.3, it reaches
    // from the shoulder out to x = 0.6, so gravity has a lever to pull on.
    cap->direction = 0;
    cap->radius = 0.08f;
    cap->height = 0.6f;
    cap->center = {0.3f, 0, 0};
    arm->AddComponent<Rigidbody>()->mass = 1.5f;
    joint = arm->AddComponent<ConfigurableJoint>();
    joint->connectedBody = shoulder->GetComponent<Rigidbody>();
    joint->axis = {0, 0, 1};
    joint->secondaryAxis = {0, 1, 0};
    joint->xMotion = joint->yMotion = joint->zMotion = ConfigurableJointMotion::Locked;
    // The three linear motions and two of the angular ones are locked. What remains is turning
    // about the joint's x axis, which `axis` sets to the arm's Z, and the drive below acts on that
    // one.
    joint->angularYMotion = joint->angularZMotion = ConfigurableJointMotion::Locked;
    joint->angularXDrive.positionSpring = 3000;
    joint->angularXDrive.positionDamper = 40;
    Vector3 x = joint->axis, y = joint->secondaryAxis;
    // LookRotation takes the forward and up directions. Forward is (0, 0, 1) x (0, 1, 0) = (-1, 0,
    // 0) and up is the secondary axis, which leaves the frame's x on `axis`.
    jointSpace = Quaternion::LookRotation(Vector3::Cross(x, y), y);
  }
  // The target that turns the arm's local rotation from identity to `local`.
  void Aim(Quaternion local) {
    // The outer factors carry the turn into the joint's axes, and the inner inverse is there
    // because the target is expressed the opposite way round. Aiming 50 degrees about the arm's Z
    // thus gives -50 degrees about the joint's x. With `local` at identity the factors cancel, and
    // the target is identity too.
    joint->targetRotation = Quaternion::Inverse(jointSpace) * Quaternion::Inverse(local) * jointSpace;
  }
};

TEST(PhysicsJoints, ConfigurableDriveTurnsThePartToItsTargetAgainstGravity) {
  World w;
  ArmRig rig(w);
  w.StepSeconds(0.5f);
  // Identity holds the built pose: the spring keeps the arm level under gravity.
  EXPECT_LT(Quaternion::Angle(rig.arm->transform().localRotation(), Quaternion::Identity()), 2.0f);
  // The arm is not reset between targets, so it swings 50, then 85, then 135 degrees, in both
  // directions and past the vertical.
  for (float degrees : {50.0f, -35.0f, 100.0f}) {
    const Quaternion want = Quaternion::AngleAxis(degrees, Vector3::Forward());
    rig.Aim(want);
    w.StepSeconds(1.5f);
    EXPECT_LT(Quaternion::Angle(rig.arm->transform().localRotation(), want), 2.0f) << degrees;
    EXPECT_NEAR(Vector3::Distance(rig.arm->transform().position(), {0, 3, 0}), 0.0f, 0.01f) << "stays on the shoulder";
  }
}

TEST(PhysicsJoints, DestroyingTheJointFreesThePart) {
  World w;
  ArmRig rig(w);
  w.StepSeconds(0.5f);
  EXPECT_EQ(w.physics->jointCount(), 1u);
  EXPECT_NEAR(rig.arm->transform().position().y, 3.0f, 0.01f);
  // Only the joint goes; the arm keeps its body and collider. No ground was made, so from y = 3 it
  // drops about 4.9 in the next second and ends below 0.
  Destroy(rig.joint);
  w.StepSeconds(1.0f);
  EXPECT_EQ(w.physics->jointCount(), 0u);
  EXPECT_LT(rig.arm->transform().position().y, 0.0f);  // fell
}

TEST(PhysicsJoints, DestroyingAnObjectRemovesItsBodyAndItsJoints) {
  World w;
  w.Ground();
  GameObject* anchor = w.Box("anchor", {0, 3, 0}, {0.5f, 0.5f, 0.5f}, 1);
  anchor->GetComponent<Rigidbody>()->useGravity = false;
  GameObject* hanging = w.Box("hanging", {0, 2, 0}, {0.5f, 0.5f, 0.5f}, 1);
  hanging->AddComponent<FixedJoint>()->connectedBody = anchor->GetComponent<Rigidbody>();
  // A Ref can still be tested after its target is destroyed, while a raw pointer kept until then
  // would dangle.
  Ref<Rigidbody> anchorBody = anchor->GetComponent<Rigidbody>();
  // Keep this wait short. The anchor is weightless but not fixed, so the hanging box drags the
  // pair down at about half of gravity, roughly 0.2 in 0.3 s. The anchor's top is then only just
  // above y = 3, where the ray below has to hit it.
  w.StepSeconds(0.3f);
  // Taken as a baseline, so the check after the destruction asks for one body fewer and does not
  // depend on how static colliders are counted.
  const std::size_t bodies = w.physics->bodyCount();
  EXPECT_EQ(w.physics->jointCount(), 1u);
  EXPECT_TRUE(Physics::Raycast({5, 3, 0}, {-1, 0, 0}));

  Destroy(anchor);
  w.StepSeconds(2.0f);
  EXPECT_FALSE(anchorBody);
  EXPECT_EQ(w.physics->bodyCount(), bodies - 1);
  EXPECT_EQ(w.physics->jointCount(), 0u);
  EXPECT_FALSE(Physics::Raycast({5, 3, 0}, {-1, 0, 0}));
  EXPECT_NEAR(hanging->transform().position().y, 0.25f, 0.03f);  // free, it fell to the ground
}

// A kept bullet leaves the world when switched off and enters it again on the next shot; after
// the first time that takes no heap blocks, and the body behaves as before.
TEST(PhysicsBodies, ABodySwitchedOffAndOnAgainTakesNoNewHeapBlocks) {
  // The counter compared below tells something about Bullet's allocations only if the pool is
  // really in use, so the test stops here otherwise.
  ASSERT_TRUE(BulletBlockPool::installed());
  World w;
  w.Ground();
  GameObject* ball = w.Ball("ball", {0, 3, 0}, 0.25f, 1);
  // One shot of the bullet. The step between the two SetActive calls lets the world see the ball
  // as inactive; without it, off and on would fall into the same step and nothing need be removed
  // or added again.
  auto cycle = [&] {
    ball->SetActive(false);
    w.Step();
    ball->transform().SetPosition({0, 3, 0});
    ball->SetActive(true);
    w.Step();
  };
  w.Step();
  cycle();
  // Read after one full cycle, because the first one may still fill the pool. From here on, the
  // blocks freed on leaving must cover what entering needs.
  const std::uint64_t before = BulletBlockPool::heapBlocks();
  for (int i = 0; i < 5; ++i) cycle();
  EXPECT_EQ(BulletBlockPool::heapBlocks(), before);
  w.StepSeconds(1.5f);
  EXPECT_NEAR(ball->transform().position().y, 0.25f, 0.03f) << "it fell and rests on the ground";

  // Blocks of one size class come back; large ones go to the heap and back, 16-byte aligned.
  void* a = BulletBlockPool::Allocate(100);
  BulletBlockPool::Free(a);
  EXPECT_EQ(BulletBlockPool::Allocate(128), a);
  void* big = BulletBlockPool::Allocate(1 << 20);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big) % 16, 0u);
  // Writes every byte requested, to show that the whole block is usable and not just its start.
  std::memset(big, 0xab, 1 << 20);
  BulletBlockPool::Free(big);
  // Returns the block handed out by the second request, which has the same address as `a`.
  BulletBlockPool::Free(a);
}

// Plays the rig's animated pose every physics step while enabled.
struct Animate : Component {
  // Must be set before the first step after the component is added, as FixedUpdate uses it without
  // a check.
  test::RagdollRig* rig = nullptr;
  void FixedUpdate() override { rig->Pose(static_cast<float>(Time::time)); }
};

TEST(PhysicsJoints, DrivenRagdollHoldsTogetherFollowsItsPoseAndFallsApartAtKnockOut) {
  World w;
  w.Ground();
  test::RagdollRig rig(w.scene(), "fighter", {0, 0.05f, 0}, 0);
  rig.root->AddComponent<Mover>()->speed = {0, 0, 2.0f};  // a brisk walk: a lagging or leading pelvis shows
  auto* animate = rig.root->AddComponent<Animate>();
  animate->rig = &rig;
  float worstGap = 0;
  for (int i = 0; i < 240; ++i) {
    w.Step();
    // The maximum over all steps is kept, so a joint that stretches for a moment and closes again
    // still counts.
    worstGap = std::max(worstGap, rig.WorstJointGap());
  }
  EXPECT_LT(worstGap, 0.02f) << "joints stretched while walking";

  // A held pose is reached by every driven part, gravity notwithstanding.
  animate->SetEnabled(false);
  rig.root->GetComponent<Mover>()->SetEnabled(false);
  const Quaternion elbow = Quaternion::Euler(0, -70, 0), knee = Quaternion::Euler(40, 0, 0);
  const Quaternion shoulder = Quaternion::Euler(0, 0, -70);
  rig.Aim(test::RagdollRig::kUpperArmL, shoulder);
  rig.Aim(test::RagdollRig::kForearmL, elbow);
  rig.Aim(test::RagdollRig::kShinR, knee);
  w.StepSeconds(1.0f);
  auto local = [&](int i) { return rig.parts[static_cast<std::size_t>(i)].object->transform().localRotation(); };
  EXPECT_LT(Quaternion::Angle(local(test::RagdollRig::kUpperArmL), shoulder), 5.0f);
  EXPECT_LT(Quaternion::Angle(local(test::RagdollRig::kForearmL), elbow), 5.0f);
  EXPECT_LT(Quaternion::Angle(local(test::RagdollRig::kShinR), knee), 5.0f);
  EXPECT_GT(rig.parts[test::RagdollRig::kHead].object->transform().position().y, 1.4f);  // still standing

  rig.KnockOut(w.scene());
  w.StepSeconds(2.0f);
  EXPECT_EQ(w.physics->jointCount(), 0u);
  EXPECT_LT(rig.parts[test::RagdollRig::kHead].object->transform().position().y, 0.5f);  // fell apart
}

// Two seeded runs of a pile of boxes and a jointed chain end in the same poses, bit for bit.
// Casts rays across the pile before every step, as a fighter looks for its opponent.
struct Prober : Component {
  // Counts rays that met something. RunPile checks that it is above zero, since a probe that never
  // hit anything would not show that queries leave the world alone.
  int hits = 0;
  void FixedUpdate() override {
    for (float x : {-1.0f, 0.0f, 1.0f, 3.5f}) hits += Physics::Raycast({x, 20, 0.2f}, {0, -1, 0}) ? 1 : 0;
  }
};

// `probe`: rays are cast across the pile before every step; they must change nothing.
std::uint64_t RunPile(std::uint64_t seed, bool probe = false) {
  World w;
  // Seeding has to come before the first draw, and the draws below must keep their number and
  // order, because the starting poses and masses of a seed depend on them.
  Random::InitState(seed);
  w.Ground();
  // The prober has no collider or body, so apart from its rays it adds nothing that the pile could
  // touch.
  Prober* prober = probe ? w.Create("prober")->AddComponent<Prober>() : nullptr;
  std::vector<GameObject*> all;
  for (int i = 0; i < 12; ++i) {
    // Braces evaluate their elements from left to right, so x is drawn before z on every compiler.
    // Function arguments would not promise that order. The boxes start 1.1 apart in height, more
    // than their 0.8 size, so none overlap at the start.
    Vector3 p{Random::Range(-1.0f, 1.0f), 1.0f + i * 1.1f, Random::Range(-1.0f, 1.0f)};
    GameObject* g = w.Box("box" + std::to_string(i), p, {0.8f, 0.8f, 0.8f}, Random::Range(0.5f, 3.0f));
    g->transform().SetRotation(Quaternion::Euler(0, Random::Range(0.0f, 90.0f), 0));
    all.push_back(g);
  }
  Rigidbody* previous = nullptr;
  for (int i = 0; i < 6; ++i) {
    GameObject* link = w.Box("link" + std::to_string(i), {3.0f + 0.5f * i, 4, 0}, {0.4f, 0.2f, 0.2f}, 1);
    auto* joint = link->AddComponent<CharacterJoint>();
    // Links are 0.5 apart, so an anchor 0.25 to the left lies midway between a link and the one
    // before it.
    joint->anchor = {-0.25f, 0, 0};
    // Null for the first link, which ties the chain to the world at that end.
    joint->connectedBody = previous;
    previous = link->GetComponent<Rigidbody>();
    all.push_back(link);
  }
  w.StepSeconds(4.0f);
  if (prober) {
    EXPECT_GT(prober->hits, 0);
  }
  std::uint64_t hash = 1469598103934665603ull;
  auto mix = [&](float v) {
    std::uint32_t bits;
    // Copies the raw bits, so a difference in the last binary digit changes the hash, which a
    // comparison with a tolerance would let pass.
    std::memcpy(&bits, &v, sizeof bits);
    // Multiplying after each xor makes the result depend on the order of the values, so `all` must
    // be filled in the same order in each run.
    hash = (hash ^ bits) * 1099511628211ull;
  };
  for (GameObject* g : all) {
    Vector3 p = g->transform().position();
    Quaternion q = g->transform().rotation();
    for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(v);
  }
  return hash;
}

// The world skips bodies nobody moved and keeps what it found above each collider; neither may
// hide a change made by game code.
TEST(PhysicsSync, GameMovesReachRayCastsThroughParentsAndAfterReads) {
  World w;
  GameObject* holder = w.Create("holder");
  GameObject* wall = w.Box("wall", {0, 0, 5}, {2, 2, 0.2f}, 0, &holder->transform());
  w.Step();
  struct Case {
    const char* what;
    std::function<void()> move;
    float distance;  // from the origin along +z to the wall's near face
  };
  // The cases run in order on one world, and each starts from the one before. The near face is 0.1
  // before the wall's centre: with the holder at 3 the centre is at 8, giving 7.9; at 1 it is at
  // 6, giving 5.9; a local z of 2 puts it at 3, giving 2.9. Once detached, the wall stays there
  // however far the holder goes.
  const Case cases[] = {
      {"as built", [] {}, 4.9f},
      {"its parent moves",
       [&] {
         holder->transform().SetPosition({0, 0, 3});
       },
       7.9f},
      {"its parent moves and it is read before the cast",
       [&] {
         holder->transform().SetPosition({0, 0, 1});
         (void)wall->transform().position();
       },
       5.9f},
      {"it moves itself",
       [&] {
         wall->transform().SetLocalPosition({0, 0, 2});
       },
       2.9f},
      {"it left its parent, which moves",
       [&] {
         wall->transform().SetParent(nullptr);
         holder->transform().SetPosition({0, 0, 20});
       },
       2.9f},
  };
  for (const Case& c : cases) {
    c.move();
    // The first cast comes right after the change, so the query itself has to pick it up. The
    // second shows that a step does not bring the old position back.
    for (const char* when : {"before the step", "after the step"}) {
      RaycastHit hit;
      ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit)) << c.what << ", " << when;
      EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what << ", " << when;
      w.Step();
    }
  }
}

TEST(PhysicsSync, ColliderJoinsTheBodyAboveItAsBodiesAndParentsChange) {
  World w;
  // Kinematic, so the bodies stay where they are put during the steps. They have no colliders
  // either, so a ray can only meet `part`.
  auto kinematicAt = [&](const std::string& name, Vector3 p) {
    GameObject* g = w.Create(name);
    g->transform().SetPosition(p);
    g->AddComponent<Rigidbody>()->isKinematic = true;
    return g;
  };
  GameObject* a = kinematicAt("a", {0, 0, 0});
  GameObject* b = kinematicAt("b", {0, 0, 0});
  GameObject* middle = w.Create("middle", &a->transform());
  GameObject* part = w.Box("part", {0, 0, 5}, {1, 1, 1}, 0, &middle->transform());
  auto bodyHit = [&]() -> const Rigidbody* {
    RaycastHit hit;
    // Also checks that the ray hit the part itself; otherwise a miss would look like a correct "no
    // body" answer where null is expected.
    if (!Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit) || hit.collider != part->GetComponent<Collider>()) {
      ADD_FAILURE() << "the ray missed the part";
      return nullptr;
    }
    return hit.rigidbody;
  };
  w.Step();
  EXPECT_EQ(bodyHit(), a->GetComponent<Rigidbody>()) << "the body two levels up";
  // `middle` and `part` live on, as only the component is destroyed. With no body left above it,
  // the part's collider must turn into a static one.
  w.scene().Destroy(a->GetComponent<Rigidbody>());
  w.Step();
  EXPECT_EQ(bodyHit(), nullptr) << "its body destroyed, it stands alone";
  auto* added = middle->AddComponent<Rigidbody>();
  added->isKinematic = true;
  // No step comes between the change and the cast here, nor after the change of parent or the
  // switching off below, so the query must work out the owning body by itself.
  EXPECT_EQ(bodyHit(), added) << "a body added above it";
  part->transform().SetParent(&b->transform());
  EXPECT_EQ(bodyHit(), b->GetComponent<Rigidbody>()) << "moved under another body";
  b->GetComponent<Rigidbody>()->SetEnabled(false);
  EXPECT_EQ(bodyHit(), nullptr) << "that body switched off";
  b->GetComponent<Rigidbody>()->SetEnabled(true);
  w.Step();
  EXPECT_EQ(bodyHit(), b->GetComponent<Rigidbody>()) << "and on again";
}

TEST(PhysicsSync, JointTakesTheBodyThatReplacesItsOwn) {
  World w;
  test::LogCapture log;  // the joint may report its missing body meanwhile
  GameObject* part = w.Box("part", {0, 2, 0}, {0.5f, 0.5f, 0.5f}, 1);
  // No connected body is given, so the joint holds the part to the world at y = 2.
  part->AddComponent<FixedJoint>();
  w.StepSeconds(0.1f);
  ASSERT_EQ(w.physics->jointCount(), 1u);
  struct Case {
    const char* what;
    bool sameFrame;  // the new body comes in the frame the old one is destroyed
  };
  for (const Case c : {Case{"replaced a frame later", false}, Case{"replaced in the same frame", true}}) {
    // Only the body is destroyed. The joint component stays on the object and has to take up
    // whichever Rigidbody appears there next.
    w.scene().Destroy(part->GetComponent<Rigidbody>());
    if (!c.sameFrame) {
      w.StepSeconds(0.1f);
      EXPECT_EQ(w.physics->jointCount(), 0u) << c.what;
    }
    part->AddComponent<Rigidbody>();
    w.StepSeconds(0.5f);
    EXPECT_EQ(w.physics->jointCount(), 1u) << c.what;
    // Without a joint, the new body would drop by about 1.2 in half a second, far outside the
    // tolerance.
    EXPECT_NEAR(part->transform().position().y, 2.0f, 0.05f) << c.what;  // held, not falling
  }
}

TEST(PhysicsSync, DragAndFreezingChangedDuringTheRunTakeEffect) {
  World w;
  GameObject* ball = w.Ball("ball", {0, 0, 0}, 0.5f, 1);
  auto* body = ball->GetComponent<Rigidbody>();
  body->useGravity = false;
  body->drag = 0;
  body->SetVelocity({1, 0, 0});
  w.Step(10);
  EXPECT_NEAR(body->velocity().x, 1.0f, 1e-3f);
  body->drag = 5;
  w.Step(10);
  // Drag of 5 over ten steps of 0.02 s slows the body to roughly a third of its speed, well below
  // one half.
  EXPECT_LT(body->velocity().x, 0.5f);
  body->constraints = RigidbodyConstraints::FreezePositionY;
  // A step between writing the constraints and pushing lets the body take them over first. The
  // same order is used when they are lifted, so the two pushes differ only in the constraint.
  w.Step();
  body->AddForce({0, 3, 0}, ForceMode::VelocityChange);
  w.Step(5);
  EXPECT_NEAR(ball->transform().position().y, 0.0f, 1e-4f);
  body->constraints = RigidbodyConstraints::None;
  w.Step();
  body->AddForce({0, 3, 0}, ForceMode::VelocityChange);
  w.Step(5);
  // The same push now lifts the ball by more than 0.2 in five steps, even with the drag still on,
  // so 0.05 is a wide margin.
  EXPECT_GT(ball->transform().position().y, 0.05f);
}

// A body whose position is frozen goes nowhere by itself, even with the speed it travelled at as
// a kinematic body the step before it was made dynamic again (a stick-moved hand, say).
TEST(PhysicsSync, AFrozenBodyMadeDynamicAfterAKinematicMoveStaysWhereItWasLeft) {
  World w;
  GameObject* ball = w.Ball("ball", {0, 0, 0}, 0.5f, 1);
  auto* body = ball->GetComponent<Rigidbody>();
  body->useGravity = false;
  body->constraints = RigidbodyConstraints::FreezePosition | RigidbodyConstraints::FreezeRotation;
  body->isKinematic = true;
  w.Step();
  for (int i = 1; i <= 5; ++i) {
    ball->transform().SetPosition({0.1f * static_cast<float>(i), 0, 0});
    w.Step();
  }
  body->isKinematic = false;
  w.Step(10);
  EXPECT_NEAR(ball->transform().position().x, 0.5f, 1e-4f);
  EXPECT_NEAR(body->velocity().x, 0.0f, 1e-4f);
}

// Once a world has settled, nothing is compared with what was built until something it is built
// from is written: each kind of write must still reach the body.
TEST(PhysicsSync, ChangesToASettledWorldAreBuilt) {
  struct Case {
    const char* what;
    std::function<void(GameObject& box, GameObject& holder)> change;
    float restingY;  // of the box's Transform
  };
  // A box 2 high rests with its centre at 1, and so does a unit box stretched to twice its height
  // by the holder's scale. Raising the collider's centre by 0.5 puts its underside level with the
  // Transform, which then rests at 0. The value -100 marks the cases in which the box should never
  // come to rest.
  const Case cases[] = {
      {"box size", [](GameObject& b, GameObject&) { b.GetComponent<BoxCollider>()->size = Vector3{1, 2, 1}; }, 1.0f},
      {"scale of the object above", [](GameObject&, GameObject& h) { h.transform().SetLocalScale({1, 2, 1}); }, 1.0f},
      {"collider centre",
       [](GameObject& b, GameObject&) { b.GetComponent<BoxCollider>()->center = Vector3{0, 0.5f, 0}; }, 0.0f},
      {"made a trigger", [](GameObject& b, GameObject&) { b.GetComponent<BoxCollider>()->isTrigger = true; }, -100.0f},
      {"ground on a layer that ignores the box's",
       [](GameObject& b, GameObject&) {
         b.layer = 12;
         b.scene().Find("ground")->layer = 13;
       },
       -100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    // Set in every case, but without effect until the last one moves the box and the ground to
    // these layers.
    Physics::IgnoreLayerCollision(12, 13, true);
    w.Ground();
    GameObject* holder = w.Create("holder");
    GameObject* box = w.Box("box", {0, 0.5f, 0}, {1, 1, 1}, 1, &holder->transform());
    // The box is built at its resting height, so this second only lets the world settle. The
    // assertion after it makes sure that the change meets a world at rest.
    w.StepSeconds(1.0f);
    ASSERT_NEAR(box->transform().position().y, 0.5f, 0.03f);
    c.change(*box, *holder);
    w.StepSeconds(4.5f);
    // Any marker far below the ground would do. In 4.5 s of free fall the box drops nearly 100, so
    // -20 is passed with plenty to spare.
    if (c.restingY < -50.0f)
      EXPECT_LT(box->transform().position().y, -20.0f) << "falls through the ground it no longer meets";
    else
      EXPECT_NEAR(box->transform().position().y, c.restingY, 0.05f);
    Physics::IgnoreLayerCollision(12, 13, false);
  }
}

TEST(PhysicsDeterminism, SeededRunRepeatsExactly) {
  const std::uint64_t first = RunPile(77);
  EXPECT_EQ(RunPile(77), first);
  EXPECT_NE(RunPile(78), first);  // the hash does see the poses
  // A query looks at the world and leaves it as it was.
  EXPECT_EQ(RunPile(77, true), first);
}

// A ray meets each body where it is now: where the last step left a flung body or one its
// joint pulled (not where Bullet's broadphase swept it before solving), and where game code
// put a body since.
TEST(PhysicsQueries, RaycastFindsBodiesWhereTheyAreNow) {
  // Without gravity, the body moves only for the reason its case gives it.
  auto floating = [](World& w, const char* name, float z) {
    GameObject* g = w.Box(name, {0, 0, z}, {1, 1, 1}, 1);
    g->GetComponent<Rigidbody>()->useGravity = false;
    return g;
  };
  struct Case {
    const char* what;
    std::function<GameObject*(World&)> build;  // the target, with the world stepped as needed
    float nearFace;                            // roughly, from (0, 0, 0) along +z
  };
  // Boxes are 1 long, so the near face is 0.5 before the centre: 6 gives 5.5, less the way flown
  // in one step. In each case the last change or step comes right before the cast, with no further
  // step to refresh anything.
  const Case cases[] = {
      {"a body flung along the ray in the last step",
       [&](World& w) {
         GameObject* g = floating(w, "flung", 6);
         w.Step();
         g->GetComponent<Rigidbody>()->SetVelocity({0, 0, -60});
         w.Step();
         return g;
       },
       5.5f - 60.0f * Time::fixedDeltaTime},
      {"a body its joint pulled toward the ray's origin in the last step",
       [&](World& w) {
         GameObject* g = floating(w, "pulled", 6);
         auto* joint = g->AddComponent<ConfigurableJoint>();
         joint->xMotion = joint->yMotion = joint->zMotion = ConfigurableJointMotion::Locked;
         // The connected anchor has to stay where the next line puts it, away from the body, as
         // that distance is what makes the joint pull.
         joint->autoConfigureConnectedAnchor = false;
         joint->connectedAnchor = {0, 0, 4};  // two metres nearer than the body
         w.Step();  // the joint is built
         w.Step();  // and pulls
         return g;
       },
       3.9f},
      {"a kinematic body moved by its Transform",
       [&](World& w) {
         GameObject* g = floating(w, "kinematic", 6);
         g->GetComponent<Rigidbody>()->isKinematic = true;
         w.Step();
         g->transform().SetPosition({0, 0, 5.5f});
         return g;
       },
       5.0f},
      {"a body put somewhere else by game code",
       [&](World& w) {
         GameObject* g = floating(w, "teleported", 30);
         w.Step();
         g->transform().SetPosition({0, 0, 3});
         return g;
       },
       2.5f},
  };
  for (const Case& c : cases) {
    World w;
    GameObject* target = c.build(w);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit)) << c.what;
    EXPECT_EQ(&hit.transform->gameObject(), target) << c.what;
    // The exact check compares the hit with the Transform, so the ray and the game must agree on
    // where the body is.
    EXPECT_NEAR(hit.distance, target->transform().position().z - 0.5f, 1e-3f) << c.what;
    // The rough check asks whether the body went about where the case meant it to go. The one
    // above can't tell, as it would also hold for a body that never moved.
    EXPECT_NEAR(hit.distance, c.nearFace, 0.5f) << c.what;
  }
}

}  // namespace
}  // namespace rb
