/*
 * Checks the projection between world and screen, the choice of the main camera, and how virtual
 * cameras steer a real one. The brain sits on the real camera; as the loop steps, it picks a
 * virtual camera and carries that one's position, rotation and field of view over, either at once
 * or as a blend. Changes to priority, activity or follow targets therefore show on the real camera
 * only after a step. The projection tests ask the camera directly and never step, but they depend
 * on the screen size held by the input state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/camera/CameraRig.h"
#include "engine/ui/InputState.h"
#include "platform/Camera.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

// Compares axis by axis, so the tolerance bounds each coordinate and not the distance. The checks
// do not stop the test, so one call can report all three axes.
void ExpectNear(Vector3 a, Vector3 b, float tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// A scene whose frame loop runs the camera rig, on a screen of a chosen size.
class CameraTest : public ::testing::Test, public test::SceneFixture {
 public:
  CameraTest() {
    input.Install();
    // This size puts the screen's centre at (640, 360) and its aspect at 16:9, numbers the tests
    // below count on.
    input.SetScreenSize(1280, 720);
    CameraRig::Attach(loop);
  }
  Camera* MakeCamera(Vector3 position, Quaternion rotation, std::string tag = "MainCamera") {
    GameObject* g = Create("Camera");
    g->tag = std::move(tag);
    g->transform().SetPositionAndRotation(position, rotation);
    return g->AddComponent<Camera>();
  }
  // Cameras made without a priority tie at 10, so a test that wants a certain winner sets
  // priorities apart or deactivates the others.
  VirtualCamera* MakeVirtual(std::string name, Vector3 position, Quaternion rotation, int priority = 10) {
    GameObject* g = Create(std::move(name));
    g->transform().SetPositionAndRotation(position, rotation);
    auto* v = g->AddComponent<VirtualCamera>();
    v->priority = priority;
    return v;
  }
  InputState input;
};

TEST_F(CameraTest, ScreenProjectionRoundTripsAtAnySizeAndPose) {
  // The cases include a view pitched 89 degrees, almost straight down, and a portrait screen with
  // a rolled camera, where a mix-up of axes or aspect would show.
  struct Case {
    int width, height;
    float fov;
    Vector3 position;
    Vector3 euler;
    Vector3 world;
  } cases[] = {
      {1280, 720, 60, {0, 1, -10}, {0, 0, 0}, {0.5f, 1.2f, 0}},
      {1920, 1080, 45, {3, 5, -8}, {25, -15, 0}, {-1, 0.5f, 2}},
      {800, 600, 75, {0, 10, 0}, {89, 0, 0}, {2, 0, 1}},
      {720, 1280, 60, {-4, 2, 4}, {10, 135, 5}, {0, 1, 0.5f}},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    input.SetScreenSize(c.width, c.height);
    Camera* cam = MakeCamera(c.position, Quaternion::Euler(c.euler));
    cam->fieldOfView = c.fov;
    // The z of the result is the depth in front of the camera. The way back needs it, since x and
    // y alone fix only a ray.
    const Vector3 s = cam->WorldToScreenPoint(c.world);
    ASSERT_GT(s.z, 0.0f) << what;
    ExpectNear(cam->ScreenToWorldPoint(s), c.world, 1e-3f, what);
    // The ray through the projected point passes through the world point.
    const Ray ray = cam->ScreenPointToRay({s.x, s.y});
    // The dot product gives the distance along the ray to its closest approach to the world point,
    // so a ray that misses leaves a gap for the next check to find.
    const float along = Vector3::Dot(c.world - ray.origin, ray.direction);
    ExpectNear(ray.GetPoint(along), c.world, 1e-3f, what);
    // Removed on the spot because no frame runs in this test to carry out a deferred destroy.
    scene().DestroyImmediate(&cam->gameObject());
  }
}

TEST_F(CameraTest, ProjectionPutsTheViewCentreAndEdgesWhereExpected) {
  Camera* cam = MakeCamera({0, 0, 0}, Quaternion::Identity());
  cam->fieldOfView = 90.0f;  // tan(45) = 1: at depth d the view spans +-d vertically
  ExpectNear(cam->WorldToScreenPoint({0, 0, 5}), {640, 360, 5}, 1e-3f, "centre");
  // Height 5 at depth 5 is exactly the upper limit of the view, and it maps to 720 because screen
  // y grows upward.
  ExpectNear(cam->WorldToScreenPoint({0, 5, 5}), {640, 720, 5}, 1e-3f, "top edge");
  // The half width at depth 5 is the half height times the aspect: 5 * 16 / 9, about 8.89.
  ExpectNear(cam->WorldToScreenPoint({-5 * 16.0f / 9.0f, 0, 5}), {0, 360, 5}, 1e-2f, "left edge");
  // Behind the camera the depth is negative and the point comes out mirrored.
  const Vector3 behind = cam->WorldToScreenPoint({1, 1, -5});
  EXPECT_LT(behind.z, 0.0f);
  // Dividing by the negative depth flips the side: 1 / -5 times 360 pixels is -72, so a point to
  // the right lands near x = 568, left of the centre.
  EXPECT_LT(behind.x, 640.0f);
  // The same top edge point in viewport units, which run from 0 to 1 whatever the screen size.
  const Vector3 v = cam->WorldToViewportPoint({0, 5, 5});
  EXPECT_NEAR(v.x, 0.5f, 1e-4f);
  EXPECT_NEAR(v.y, 1.0f, 1e-4f);
}

TEST_F(CameraTest, MainIsTheTaggedEnabledCameraElseTheFirst) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* plain = MakeCamera({}, {}, "Untagged");
  EXPECT_EQ(Camera::main(), plain);
  Camera* tagged = MakeCamera({}, {}, "MainCamera");
  // The tag wins even though the plain camera was created first.
  EXPECT_EQ(Camera::main(), tagged);
  tagged->gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), plain);
  Destroy(&plain->gameObject());
  Step();
  // The tagged camera still exists but is inactive, so nothing qualifies once the plain one is
  // gone.
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, ActivatingAVirtualCameraBlendsTheBrainOverToIt) {
  Camera* cam = MakeCamera({}, {});
  auto* brain = cam->gameObject().AddComponent<CameraBrain>();
  brain->defaultBlend = 0.5f;
  VirtualCamera* a = MakeVirtual("A", {0, 2, -10}, Quaternion::Identity());
  a->fieldOfView = 50.0f;
  VirtualCamera* b = MakeVirtual("B", {10, 2, 0}, Quaternion::Euler(0, -90, 0));
  b->fieldOfView = 70.0f;
  // Both cameras have priority 10, so B has to be inactive for A to be the clear first choice.
  b->gameObject().SetActive(false);

  Step();  // the first view is taken at once
  EXPECT_EQ(brain->activeVirtualCamera(), a);
  ExpectNear(cam->transform().position(), {0, 2, -10}, 1e-4f, "cut to the first camera");
  EXPECT_NEAR(cam->fieldOfView, 50.0f, 1e-4f);

  // Switch views the way the game does: activate one, deactivate the other.
  b->gameObject().SetActive(true);
  a->gameObject().SetActive(false);
  Step(6);  // 0.1 s into a 0.5 s blend
  EXPECT_EQ(brain->activeVirtualCamera(), b);
  EXPECT_TRUE(brain->isBlending());
  // Only the bounds are checked midway, which leaves the shape of the blend curve free to change.
  const Vector3 mid = cam->transform().position();
  EXPECT_GT(mid.x, 0.0f);
  EXPECT_LT(mid.x, 10.0f);
  EXPECT_GT(cam->fieldOfView, 50.0f);
  EXPECT_LT(cam->fieldOfView, 70.0f);

  // With the 0.1 s already run this makes 0.6 s, past the end of the 0.5 s blend.
  StepSeconds(0.5f);
  EXPECT_FALSE(brain->isBlending());
  ExpectNear(cam->transform().position(), {10, 2, 0}, 1e-4f, "blend finished");
  EXPECT_LT(Quaternion::Angle(cam->transform().rotation(), Quaternion::Euler(0, -90, 0)), 0.1f);
  EXPECT_NEAR(cam->fieldOfView, 70.0f, 1e-4f);
}

TEST_F(CameraTest, HigherPriorityWinsAndAZeroBlendCuts) {
  Camera* cam = MakeCamera({}, {});
  auto* brain = cam->gameObject().AddComponent<CameraBrain>();
  VirtualCamera* low = MakeVirtual("Low", {1, 0, 0}, {}, 5);
  VirtualCamera* high = MakeVirtual("High", {2, 0, 0}, {}, 20);
  Step();
  EXPECT_EQ(brain->activeVirtualCamera(), high);
  // Both times are zeroed, so the cut does not hinge on whether the camera leaving or the one
  // arriving sets the blend.
  high->blendTime = 0.0f;
  low->blendTime = 0.0f;
  high->SetEnabled(false);
  Step();
  EXPECT_EQ(brain->activeVirtualCamera(), low);
  ExpectNear(cam->transform().position(), {1, 0, 0}, 1e-4f, "cut");
}

TEST_F(CameraTest, FollowingAGroupFramesEveryTargetAndSkipsDestroyedOnes) {
  Camera* cam = MakeCamera({}, {});
  cam->gameObject().AddComponent<CameraBrain>();
  GameObject* left = Create("Left");
  GameObject* right = Create("Right");
  left->transform().SetPosition({-6, 1, 0});
  right->transform().SetPosition({6, 1, 2});
  auto* group = Create("Group")->AddComponent<CameraTargetGroup>();
  group->SetTarget(1, &right->transform());  // slots may be filled in any order
  group->SetTarget(0, &left->transform());
  // Filling slot 1 first must make room for slot 0 and not append a third entry later.
  ASSERT_EQ(group->targets.size(), 2u);
  VirtualCamera* v = MakeVirtual("Fight", {}, {});
  v->follow = &group->transform();
  v->followOffset = {0, 4, -10};
  v->groupFraming = 0.7f;
  Step();

  // The midpoint of (-6, 1, 0) and (6, 1, 2) is (0, 1, 1).
  ExpectNear(group->transform().position(), {0, 1, 1}, 1e-4f, "group at the centre");
  for (GameObject* g : {left, right}) {
    const Vector3 s = cam->WorldToScreenPoint(g->transform().position());
    EXPECT_GT(s.z, 0.0f);
    EXPECT_GT(s.x, 0.0f) << g->name;
    EXPECT_LT(s.x, 1280.0f) << g->name;
    EXPECT_GT(s.y, 0.0f) << g->name;
    EXPECT_LT(s.y, 720.0f) << g->name;
  }
  // Taken while the targets stand about 12.2 apart; below they are only 2 apart.
  const float farApart = Vector3::Distance(cam->transform().position(), group->Center());

  // Closer fighters: the camera comes in. A destroyed one drops out of the group.
  right->transform().SetPosition({1, 1, 0});
  left->transform().SetPosition({-1, 1, 0});
  Step();
  EXPECT_LT(Vector3::Distance(cam->transform().position(), group->Center()), farApart);
  Destroy(right);
  Step(2);
  ExpectNear(group->Center(), {-1, 1, 0}, 1e-4f, "only the left target remains");
  // A lone target still has an extent of 1, so the radius does not shrink to zero.
  EXPECT_NEAR(group->BoundingRadius(), 1.0f, 1e-4f);
}

TEST_F(CameraTest, DampingClosesMostOfTheGapInItsTime) {
  Camera* cam = MakeCamera({}, {});
  cam->gameObject().AddComponent<CameraBrain>();
  GameObject* target = Create("Target");
  VirtualCamera* v = MakeVirtual("Follow", {}, {});
  v->follow = &target->transform();
  v->followOffset = {0, 0, -5};
  v->positionDamping = 0.5f;
  Step();
  // Damping is already set, yet the first view must not drift in from the origin.
  ExpectNear(cam->transform().position(), {0, 0, -5}, 1e-4f, "placed at once when it goes live");
  target->transform().SetPosition({10, 0, 0});
  StepSeconds(0.5f);
  // The target moved along x only, so x alone measures progress: over 9 of 10 units means more
  // than 90% of the gap closed in the damping time, and under 10 means the camera still trails.
  const float x = cam->transform().position().x;
  EXPECT_GT(x, 9.0f);
  EXPECT_LT(x, 10.0f);
}

}  // namespace
}  // namespace rb
