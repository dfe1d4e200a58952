// The overhead health bar as the camera sees it: the fill sits inside its back box along the
// pixel rows wherever the fighter stands in the picture, its left end fixed, its length the
// health left.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "content/FighterParts.h"
#include "game/ui/UiLookAtCam.h"
#include "platform/Camera.h"
#include "platform/Ui.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

TEST(HealthBarTest, FillAndBackLineUpOnScreenWhereverTheFighterStands) {
  test::SceneFixture f;
  GameObject* cam = f.Create("Main Camera");
  cam->tag = "MainCamera";
  auto* camera = cam->AddComponent<Camera>();
  // A fight camera: above and behind, looking down at the ring.
  cam->transform().SetPosition({0, 4.5f, -7});
  cam->transform().LookAt({0, 1, 0});
  auto paint = [](const std::string&, Color color, float, Color) {
    auto m = std::make_shared<Material>();
    m->color = color;
    return std::shared_ptr<const Material>(m);
  };
  // Off the picture's centre in each direction, where a bar turned only toward the eye leans.
  const std::array<Vector3, 3> places = {Vector3{-3.5f, 0.8f, 2}, Vector3{0, 0.8f, 0}, Vector3{3.0f, 1.2f, -2}};
  const std::array<float, 3> amounts = {1.0f, 0.55f, 0.1f};
  for (const Vector3 at : places)
    for (const float amount : amounts) {
      SCOPED_TRACE(testing::Message() << "at " << at.x << " amount " << amount);
      GameObject* overhead = f.Create("Overhead");
      overhead->transform().SetPosition(at);
      overhead->AddComponent<UiLookAtCam>()->reverse = true;
      Image* image = fighterparts::BuildHealthBar(overhead->transform(), 1.0f, false, paint);
      image->SetFillAmount(amount);
      f.Step();
      Transform& bar = *overhead->transform().Find("HealthBar");
      Transform& fill = *bar.Find("Fill");
      // Front faces (toward the camera), corners as drawn: the back box 0.64 x 0.09, the fill
      // 0.6 x 0.06 before its scale.
      auto screen = [&](const Transform& t, float x, float y, float z) {
        return camera->WorldToScreenPoint(t.TransformPoint({x, y, z}));
      };
      const Vector3 backTopLeft = screen(bar, -0.32f, 0.045f, -0.01f),
                    backTopRight = screen(bar, 0.32f, 0.045f, -0.01f);
      const Vector3 backBottomLeft = screen(bar, -0.32f, -0.045f, -0.01f);
      const Vector3 fillTopLeft = screen(fill, -0.3f, 0.03f, -0.015f),
                    fillTopRight = screen(fill, 0.3f, 0.03f, -0.015f);
      const Vector3 fillBottomLeft = screen(fill, -0.3f, -0.03f, -0.015f);
      // Level with the pixel rows, square at the ends: the two boxes step nowhere.
      EXPECT_NEAR(backTopLeft.y, backTopRight.y, 0.02f);
      EXPECT_NEAR(fillTopLeft.y, fillTopRight.y, 0.02f);
      EXPECT_NEAR(backTopLeft.x, backBottomLeft.x, 0.02f);
      EXPECT_NEAR(fillTopLeft.x, fillBottomLeft.x, 0.02f);
      // The fill starts just inside the back's left end and is as long as the health left (to
      // half a pixel: its face stands a few millimetres nearer the eye than the back's).
      const float backWidth = backTopRight.x - backTopLeft.x;
      EXPECT_GT(backWidth, 20.0f);
      EXPECT_NEAR(fillTopLeft.x - backTopLeft.x, backWidth * 0.02f / 0.64f, 0.5f);
      EXPECT_NEAR(fillTopRight.x - fillTopLeft.x, backWidth * 0.6f / 0.64f * amount, 0.5f);
      // Centred in the back from top to bottom.
      EXPECT_NEAR((fillTopLeft.y + fillBottomLeft.y) * 0.5f, (backTopLeft.y + backBottomLeft.y) * 0.5f, 0.5f);
      f.scene().Destroy(overhead);
      f.Step();
    }
}

}  // namespace
}  // namespace rb
