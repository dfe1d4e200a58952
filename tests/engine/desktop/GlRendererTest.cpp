// The renderer and the front end on a real GL context. They need a display: the SDL off-screen
// driver serves where there is none; where no GL 3.3 context opens at all they skip.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"
#include "content/AssetPaths.h"
#include "engine/desktop/DesktopFrontEnd.h"
#include "engine/desktop/GlRenderer.h"
#include "engine/desktop/PngWriter.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/InputState.h"
#include "engine/ui/UiDrawList.h"
#include "platform/Camera.h"
#include "platform/Render.h"
#include "platform/Ui.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

std::unique_ptr<DesktopWindow> OffscreenWindow(int w, int h) {
  WindowOptions o;
  o.width = w, o.height = h;
  o.hidden = true;
  o.allowOffscreen = true;
  o.vsync = false;
  o.frameCap = 0;
  return DesktopWindow::Open(o);
}

struct Pixel {
  int r, g, b;
};

const UiDrawItem* Item(const std::vector<UiDrawItem>& items, const std::string& name) {
  for (const UiDrawItem& i : items)
    if (i.objectName == name) return &i;
  return nullptr;
}

// A small lit scene: a red box on a grey floor under a blue sky, a hidden and an inactive box
// that must not show, and a canvas with a green panel and a label.
class GlRendererTest : public ::testing::Test, public test::SceneFixture {
 public:
  void SetUp() override {
    window = OffscreenWindow(320, 180);
    if (!window) GTEST_SKIP() << "no OpenGL 3.3 window here";
    ASSERT_TRUE(renderer.Init(DesktopFrontEnd::DefaultFonts({})));
    w = window->drawableWidth(), h = window->drawableHeight();
    input.Install();
    input.SetScreenSize(w, h);

    GameObject* cam = Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0, 2, -6});
    cam->transform().LookAt({0, 0.5f, 0});
    camera = cam->AddComponent<Camera>();

    GameObject* sun = Create("Sun");
    sun->transform().SetRotation(Quaternion::LookRotation(Vector3{1, -1.2f, 0}));
    sun->AddComponent<DirectionalLight>();
    auto* sky = Create("Sky")->AddComponent<SkyBackdrop>();
    sky->top = {0.1f, 0.3f, 0.9f, 1};
    sky->horizon = {0.5f, 0.6f, 0.9f, 1};

    floor = Mesh("Floor", MeshShape::Plane, {20, 1, 20}, {0, 0, 0}, {0.6f, 0.6f, 0.6f, 1});
    box = Mesh("Box", MeshShape::Box, {1, 1, 1}, {0, 0.5f, 0}, {0.9f, 0.1f, 0.1f, 1});
    GameObject* hidden = Mesh("Hidden", MeshShape::Box, {2, 2, 0.1f}, {0, 0.5f, -2}, {0, 1, 0, 1});
    hidden->hidden = true;
    Mesh("Off", MeshShape::Sphere, {2, 2, 2}, {0, 0.5f, -3}, {0, 0, 1, 1})->SetActive(false);

    Canvas* canvas = UiFactory::CreateCanvas("Canvas", {320, 180});
    panel = UiFactory::CreateImage("Panel", &canvas->transform(), {60, 40}, {5, -5}, {0, 1}, {}, {0.1f, 0.9f, 0.2f, 1});
    label = UiFactory::CreateText("Label", &canvas->transform(), {120, 40}, "HELLO", {-5, 5}, {1, 0});
    label->fontSize = 28;
    Step();
  }
  GameObject* Mesh(std::string name, MeshShape shape, Vector3 size, Vector3 at, Color color) {
    GameObject* g = Create(std::move(name));
    g->transform().SetPosition(at);
    auto* mr = g->AddComponent<MeshRenderer>();
    mr->shape = shape;
    mr->size = size;
    auto m = std::make_shared<Material>();
    m->color = color;
    mr->material = m;
    return g;
  }
  void Draw() {
    ui = BuildUiDrawList(scene(), [this](Vector3 p) { return camera->WorldToScreenPoint(p); });
    renderer.Render(scene(), w, h, ui);
    renderer.ReadPixels(w, h, pixels);
  }
  // A screen pixel (origin bottom-left, as the game counts) of the last frame.
  Pixel At(Vector2 screen) const {
    const int x = std::clamp(static_cast<int>(screen.x), 0, w - 1);
    const int y = std::clamp(h - 1 - static_cast<int>(screen.y), 0, h - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
  Pixel AtWorld(Vector3 p) const {
    const Vector3 s = camera->WorldToScreenPoint(p);
    return At({s.x, s.y});
  }
  static int Brightness(Pixel p) { return p.r + p.g + p.b; }
  void SaveShot(const std::string& file) { PngWriter::Write(file, pixels.data(), w, h, 3); }

  std::unique_ptr<DesktopWindow> window;
  GlRenderer renderer;
  InputState input;
  Camera* camera = nullptr;
  GameObject *floor = nullptr, *box = nullptr;
  Image* panel = nullptr;
  Text* label = nullptr;
  std::vector<UiDrawItem> ui;
  std::vector<std::uint8_t> pixels;
  int w = 0, h = 0;
};

TEST_F(GlRendererTest, DrawsLitMeshesWhereTheCameraSeesThemWithSkyShadowAndUi) {
  Draw();
  if (const char* dir = std::getenv("RAGBRAWL_TEST_SHOTS")) {
    renderer.ReadPixels(w, h, pixels);
    SaveShot(std::string(dir) + "/renderer.png");
  }
  const Pixel boxPx = AtWorld({0, 0.5f, -0.5f});
  EXPECT_GT(boxPx.r, boxPx.g + 40) << "the red box, through the hidden green one";
  EXPECT_GT(boxPx.r, boxPx.b + 40);
  const Pixel sky = At({w * 0.5f, h - 30.0f});
  EXPECT_GT(sky.b, sky.r + 30) << "sky above the horizon";

  // The light travels toward +x: the floor right of the box lies in its shadow, the floor on
  // its left does not.
  const Pixel shade = AtWorld({1.25f, 0, 0});
  const Pixel lit = AtWorld({-1.25f, 0, 0});
  EXPECT_LT(Brightness(shade) + 60, Brightness(lit)) << "shadow " << Brightness(shade) << " lit " << Brightness(lit);

  const Rect p = panel->GetComponent<RectTransform>()->screenRect();
  const Pixel green = At(p.center());
  EXPECT_GT(green.g, 200);
  EXPECT_LT(green.r, 60);
  // The label's black glyphs darken part of its rect.
  const Rect t = label->GetComponent<RectTransform>()->screenRect();
  int dark = 0;
  for (int y = static_cast<int>(t.yMin()); y < static_cast<int>(t.yMax()); ++y)
    for (int x = static_cast<int>(t.xMin()); x < static_cast<int>(t.xMax()); ++x)
      dark += Brightness(At({static_cast<float>(x), static_cast<float>(y)})) < 120;
  EXPECT_GT(dark, 40) << "no text drawn";
}

TEST_F(GlRendererTest, TheDeadMaterialSwappedInShowsAtOnce) {
  Draw();
  auto dead = std::make_shared<Material>();
  dead->color = {0.1f, 0.1f, 0.8f, 1};
  box->GetComponent<MeshRenderer>()->material = dead;
  Draw();
  const Pixel px = AtWorld({0, 0.5f, -0.5f});
  EXPECT_GT(px.b, px.r + 40);
}

TEST_F(GlRendererTest, FramesAfterWarmUpAllocateNothing) {
  // The scene moves a little every frame, as a fight does, with sparks flying, a name over the
  // box and a picture button; the UI list is built into the kept list every frame too.
  GameObject* sparks = Create("Sparks");
  sparks->transform().SetPosition({0, 1.2f, 0});
  auto* burst = sparks->AddComponent<ParticleBurst>();
  burst->lifetime = 10.0f;
  burst->flashSize = 0.3f;
  GameObject* name = Create("Name");
  name->transform().SetPosition({0, 1.4f, 0});
  auto* text = name->AddComponent<Text>();
  text->text = "A FIGHTER WITH A LONG NAME";
  text->fontSize = 0.2f;
  UiFactory::CreateImage("Pause", &panel->transform().parent()->gameObject().transform(), {50, 50}, {-5, -5}, {1, 1},
                         "Pause", Color{0.5f, 0.5f, 0.5f, 1});
  const WorldToScreen project = [this](Vector3 p) { return camera->WorldToScreenPoint(p); };
  std::vector<UiDrawItem> kept;
  auto frame = [&](int i) {
    box->transform().SetPosition({0.01f * static_cast<float>(i), 0.5f, 0});
    Time::time += 0.01;
    BuildUiDrawList(scene(), project, kept);
    renderer.Render(scene(), w, h, kept);
  };
  for (int i = 0; i < 3; ++i) frame(i);
  test::AllocationCounter::Start();
  for (int i = 3; i < 8; ++i) frame(i);
  EXPECT_EQ(test::AllocationCounter::Stop(), 0);
  EXPECT_GT(renderer.stats().meshes, 1);
  EXPECT_GT(renderer.stats().sparks, 5);
  EXPECT_GT(renderer.stats().uiVertices, 0);
  ASSERT_NE(Item(kept, "Name"), nullptr) << "the world label is in the list";
}

TEST_F(GlRendererTest, SparksGlowWhileTheBurstRunsAndAreGoneAfter) {
  GameObject* sparks = Create("Sparks");
  sparks->transform().SetPosition({-1.5f, 1.5f, 0});
  auto* burst = sparks->AddComponent<ParticleBurst>();  // plays as it is enabled, at Time::time
  burst->count = 0;
  burst->flashSize = 1.0f;
  burst->flashColor = {0.1f, 1.0f, 0.1f, 1.0f};
  burst->lifetime = 0.6f;
  Draw();
  const Pixel lit = AtWorld({-1.5f, 1.5f, 0});
  EXPECT_GT(lit.g, lit.r + 60) << "the green flash shows";
  EXPECT_GT(renderer.stats().sparks, 0);
  Time::time += 1.0;
  Draw();
  EXPECT_EQ(renderer.stats().sparks, 0);
  const Pixel after = AtWorld({-1.5f, 1.5f, 0});
  EXPECT_LT(after.g, lit.g - 60) << "and is gone when its time is up";
}

TEST_F(GlRendererTest, AFaceSpriteDrawsItsPictureInWhiteOnThePanel) {
  Image* pause = UiFactory::CreateImage("PauseBtn", panel->transform().parent(), {60, 60}, {-10, -10}, {1, 1}, "Pause",
                                        Color{0.2f, 0.2f, 0.8f, 1});
  Draw();
  const Rect r = pause->GetComponent<RectTransform>()->screenRect();
  // The two bars stand left and right of the centre; between and around them is the panel.
  const Pixel bar = At({r.center().x - r.width * 0.1f, r.center().y});
  const Pixel gap = At({r.center().x, r.center().y});
  const Pixel edge = At({r.xMin() + 4, r.center().y});
  EXPECT_GT(Brightness(bar), 700) << "white picture";
  EXPECT_GT(gap.b, gap.r + 80) << "blue panel between the bars";
  EXPECT_GT(edge.b, edge.r + 80) << "blue panel at the edge";
}

// Both qualities draw the same scene; the fine one multisamples where the GL can and keeps
// allocating nothing per frame once warm, whichever quality the player switches to.
TEST_F(GlRendererTest, BothQualitiesDrawTheSceneAndTheFineOneMultisamples) {
  for (RenderQuality q : {RenderQuality::Fine, RenderQuality::Fast, RenderQuality::Fine}) {
    SCOPED_TRACE(q == RenderQuality::Fine ? "fine" : "fast");
    renderer.SetQuality(q);
    Draw();
    EXPECT_EQ(renderer.quality(), q);
    EXPECT_EQ(renderer.shadowMapSize(), q == RenderQuality::Fine ? 2048 : 1536);
    const Pixel boxPx = AtWorld({0, 0.5f, -0.5f});
    EXPECT_GT(boxPx.r, boxPx.g + 40);
    const Pixel shade = AtWorld({1.25f, 0, 0}), lit = AtWorld({-1.25f, 0, 0});
    EXPECT_LT(Brightness(shade) + 60, Brightness(lit));
    const Rect p = panel->GetComponent<RectTransform>()->screenRect();
    EXPECT_GT(At(p.center()).g, 200) << "the UI over the resolved scene";
    GLint maxSamples = 0;
    GlApi gl;
    ASSERT_TRUE(gl.Load());
    gl.GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (q == RenderQuality::Fine && maxSamples >= 2)
      EXPECT_EQ(renderer.samples(), std::min(4, maxSamples));
    else
      EXPECT_EQ(renderer.samples(), 0);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  Draw();
  test::AllocationCounter::Start();
  for (int i = 0; i < 3; ++i) renderer.Render(scene(), w, h, ui);
  EXPECT_EQ(test::AllocationCounter::Stop(), 0);
}

// A glowing mesh stands for a light, like the arena's lanterns: it casts no shadow, where a
// plain one in its place does.
TEST_F(GlRendererTest, GlowingMeshesCastNoShadow) {
  // The light travels along (1, -1.2, 0): a ball 1.2 above the floor shadows it 1 unit further on in x.
  GameObject* ball = Mesh("Lantern", MeshShape::Sphere, {0.8f, 0.8f, 0.8f}, {-4.0f, 1.2f, 1.0f}, {1, 0.8f, 0.4f, 1});
  const Vector3 under{-3.0f, 0.0f, 1.0f};
  Draw();
  const int plain = Brightness(AtWorld(under));
  auto glowing = std::make_shared<Material>();
  glowing->color = {1, 0.8f, 0.4f, 1};
  glowing->emission = {1, 0.7f, 0.2f, 1};
  ball->GetComponent<MeshRenderer>()->material = glowing;
  Draw();
  const int glow = Brightness(AtWorld(under));
  const int open = Brightness(AtWorld({-3.0f, 0.0f, -1.0f}));
  EXPECT_LT(plain + 60, glow) << "plain " << plain << " glowing " << glow;
  EXPECT_NEAR(glow, open, 20) << "the floor under the lantern's line is as lit as the open floor";
}

// What the camera cannot see is left out of the picture's passes but not out of the shadow's:
// a tall post beside the view still throws its shadow across the floor the camera sees.
TEST_F(GlRendererTest, AMeshOutOfViewIsNotDrawnButStillCastsItsShadowIntoIt) {
  GameObject* post = Mesh("Post", MeshShape::Box, {0.6f, 8.0f, 0.6f}, {-11.0f, 4.0f, 2.0f}, {0.5f, 0.5f, 0.5f, 1});
  Draw();
  for (float y : {0.0f, 8.0f})
    ASSERT_LT(camera->WorldToScreenPoint({-10.7f, y, 2.0f}).x, 0.0f) << "the post stands left of the picture";
  const GlRenderer::Stats unseen = renderer.stats();
  // The light travels along (1, -1.2, 0): the post's top shadows the floor out to x = -4.3.
  const int shade = Brightness(AtWorld({-5.0f, 0.0f, 2.0f})), lit = Brightness(AtWorld({-5.0f, 0.0f, 3.5f}));
  EXPECT_LT(shade + 60, lit) << "shadow " << shade << " lit " << lit;
  EXPECT_GT(renderer.stats().shadowTexels, 0);

  post->transform().SetPosition({-3.0f, 4.0f, 2.0f});
  Draw();
  EXPECT_EQ(renderer.stats().meshes, unseen.meshes + 1) << "in view it is drawn";
  EXPECT_EQ(renderer.stats().shadowCasters, unseen.shadowCasters) << "and cast a shadow either way";
}

// The quality a window starts with.
TEST(GlRendererQuality, SoftwareRasterizersGetTheFastPathUnlessThePlayerChoseOtherwise) {
  const struct {
    const char* renderer;
    RenderQuality suits;
  } renderers[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", RenderQuality::Fast},
      {"softpipe", RenderQuality::Fast},
      {"Mesa X11 swrast", RenderQuality::Fast},
      {"Google SwiftShader", RenderQuality::Fast},
      {"Apple Software Renderer", RenderQuality::Fine},  // not one we know: a GPU is assumed
      {"Apple Software Rasterizer", RenderQuality::Fast},
      {"Microsoft Basic Render Driver", RenderQuality::Fast},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", RenderQuality::Fine},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", RenderQuality::Fine},
      {"NVIDIA GeForce GTX 1060/PCIe/SSE2", RenderQuality::Fine},
      {"", RenderQuality::Fine},
  };
  for (const auto& r : renderers) EXPECT_EQ(GlRenderer::QualityFor(r.renderer), r.suits) << r.renderer;

  test::MemoryStore store;
  EXPECT_EQ(DesktopFrontEnd::StartQuality(nullptr, "llvmpipe"), RenderQuality::Fast);
  EXPECT_EQ(DesktopFrontEnd::StartQuality(&store, "llvmpipe"), RenderQuality::Fast) << "nothing chosen yet";
  store.SetInt(RenderSettings::kStoreKey, static_cast<int>(RenderQuality::Fine));
  EXPECT_EQ(DesktopFrontEnd::StartQuality(&store, "llvmpipe"), RenderQuality::Fine);
  store.SetInt(RenderSettings::kStoreKey, static_cast<int>(RenderQuality::Fast));
  EXPECT_EQ(DesktopFrontEnd::StartQuality(&store, "NVIDIA GeForce GTX 1060"), RenderQuality::Fast);
  store.SetInt(RenderSettings::kStoreKey, 7);
  EXPECT_EQ(DesktopFrontEnd::StartQuality(&store, "NVIDIA GeForce GTX 1060"), RenderQuality::Fine)
      << "a value that is no quality is ignored";
}

TEST(DesktopFrontEndTest, ScreenshotNamesCarryTheDateAndTime) {
  std::tm t{};
  t.tm_year = 2024 - 1900, t.tm_mon = 4, t.tm_mday = 1, t.tm_hour = 18, t.tm_min = 30, t.tm_sec = 5;
  EXPECT_EQ(DesktopFrontEnd::ScreenshotName(t), "ragbrawl-2024-05-01_18-30-05.png");
}

// The whole front end around a runtime: scheduled screenshots, F12, and Esc as the pause key
// except while a text field takes the typing.
TEST(DesktopFrontEndTest, TakesScreenshotsAndReportsThePauseKey) {
  test::TempDir dir;
  RuntimeOptions ro;
  ro.dataDir = dir.path();
  ro.assetsDir = AssetPaths::Find();
  ro.echoLog = false;
  Runtime runtime(ro);
  DesktopOptions o;
  o.window.width = 320, o.window.height = 180;
  o.window.hidden = true;
  o.window.allowOffscreen = true;
  o.window.vsync = false;
  o.window.frameCap = 0;
  o.sound = false;
  o.screenshots = {{dir.path() / "late.png", 0.5}, {dir.path() / "early.png", 0.1}};
  DesktopFrontEnd front(runtime, o);
  if (!front.ok()) GTEST_SKIP() << "no OpenGL 3.3 window here";
  int pauses = 0;
  front.onPauseToggle = [&] { ++pauses; };
  Canvas* canvas = UiFactory::CreateCanvas("Canvas");
  InputField* field = UiFactory::CreateInputField("Name", &canvas->transform(), {300, 60});

  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(front.PumpEvents());
      runtime.Frame();
      front.Render();
    }
  };
  auto key = [](SDL_Scancode sc) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.keysym.scancode = sc;
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      SDL_PushEvent(&e);
    }
  };
  frames(10);  // 1/6 s: the early one is due, the late one not yet
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "early.png"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "late.png"));
  frames(25);
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "late.png"));
  std::ifstream in(dir.path() / "late.png", std::ios::binary);
  const std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(png.size(), 33u);
  const auto be32 = [&](std::size_t at) {
    return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
  };
  EXPECT_EQ(be32(16), front.window().drawableWidth());
  EXPECT_EQ(be32(20), front.window().drawableHeight());

  key(SDL_SCANCODE_F12);
  frames(1);
  int shots = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "screenshots")) {
    EXPECT_TRUE(std::regex_match(e.path().filename().string(),
                                 std::regex(R"(ragbrawl-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(-\d+)?\.png)")));
    ++shots;
  }
  EXPECT_EQ(shots, 1);

  key(SDL_SCANCODE_ESCAPE);
  frames(2);
  EXPECT_EQ(pauses, 1);
  field->ActivateInputField();
  EventSystem::SetSelectedGameObject(&field->gameObject());
  key(SDL_SCANCODE_ESCAPE);
  frames(2);
  EXPECT_EQ(pauses, 1) << "Esc in a text field ends the edit instead";
  EXPECT_FALSE(field->isFocused());
}

}  // namespace
}  // namespace rb
