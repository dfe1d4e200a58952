// Draws a scene with OpenGL 3.3 core: the sky backdrop, every MeshRenderer lit by the scene's
// directional light with a shadow map and fog, then the UI draw list on top. Two qualities
// (RenderQuality): Fast for software rasterizers, Fine (multisampled scene, soft shadows over a
// wider area) for graphics cards; the UI draws its own smooth edges either way. It reads the scene
// and never changes it, so a windowed run plays exactly like a headless one.
//
// A software rasterizer pays for every vertex and texel, so a frame skips what no view (the main
// camera or a picture in picture) can see, though it may still cast a shadow into one, and
// draws only the part of the shadow map the views can show.
//
// After warm-up a frame allocates nothing of its own: draw records, UI vertices and the GPU
// buffers keep their capacity. (The UI draw list it is handed is built by the UI toolkit.)
//
// Ownership: owns its GL objects and the glyph atlas; needs the GL context that was current at
// Init to be current for every call and alive until it is destroyed.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ui/UiDrawList.h"
#include "engine/desktop/GlApi.h"
#include "engine/desktop/GlyphAtlas.h"
#include "engine/desktop/Matrix4.h"
#include "engine/desktop/UiBatch.h"
#include "engine/desktop/ViewFrustum.h"
#include "platform/Render.h"
#include "platform/Ui.h"

namespace rb {

class Camera;

class GlRenderer {
 public:
  struct Stats {
    int meshes = 0;  // mesh draws in the main pass
    int sparks = 0;  // of them, particle sparks
    int shadowCasters = 0;
    int shadowTexels = 0;  // of the shadow map, those drawn this frame: what the views can show
    int uiItems = 0;
    int uiVertices = 0;
  };

  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Loads GL, builds shaders and meshes and opens the first font that exists. False when GL
  // is not usable (a log line says why); a missing font only leaves texts out.
  bool Init(const std::vector<std::filesystem::path>& fonts);

  // One frame into the current framebuffer of width x height pixels. `ui` is drawn over the
  // scene as it stands; `caretTextObject` (an object id, 0 for none) gets a caret.
  void Render(Scene& scene, int width, int height, const std::vector<UiDrawItem>& ui, std::uint64_t caretTextObject = 0,
              bool caretVisible = false);

  // The back buffer as RGB rows, top row first (what a screenshot saves).
  void ReadPixels(int width, int height, std::vector<std::uint8_t>& rgb);

  // The quality that suits a renderer by its GL_RENDERER text: Fast for a software rasterizer
  // (Mesa's llvmpipe, softpipe and swrast, SwiftShader, ...), Fine for anything else.
  static RenderQuality QualityFor(std::string_view rendererName);
  // From the next frame on. Init starts with QualityFor the renderer found.
  void SetQuality(RenderQuality quality);
  RenderQuality quality() const { return quality_; }
  // Samples per pixel of the scene's picture last drawn: 0 when it was not multisampled.
  int samples() const { return samplesDrawn_; }
  int shadowMapSize() const { return shadowSize_; }
  const std::string& rendererName() const { return rendererName_; }

  const Stats& stats() const { return stats_; }
  GlyphAtlas& atlas() { return atlas_; }

 private:
  struct Program;
  struct MeshBuffers {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int indexCount = 0;
  };
  struct DrawRecord {
    Matrix4 model;
    std::array<float, 9> normal;
    Vector3 size;
    float halfSegment = 0.0f;
    ViewFrustum::Box bounds;  // in the world
    // The material's values, copied so that sparks can carry their own.
    Color color, emission;
    float smoothness = 0.3f, metallic = 0.0f;
    MeshShape shape = MeshShape::Box;
    bool castShadows = true, receiveShadows = true, transparent = false;
    bool seen = true;  // by the main view or a view in a picture, this frame
  };
  struct Lighting {
    Vector3 direction{0.3f, -1.0f, 0.4f};  // the way the light travels
    Color color = Color::White();
    float intensity = 1.0f;
    Color ambient{0.35f, 0.38f, 0.45f, 1.0f};
    bool shadows = false;
  };

  struct Batch {
    enum class Pass { Opaque, Transparent, Shadow };
    Pass pass;
    MeshShape shape;
    int first, count;  // instance records
  };
  // Per instance: model matrix 16, normal matrix 9, size and half segment 4, colour 4,
  // emission and smoothness 4, metallic and shadow receiving 4.
  static constexpr std::size_t kInstanceFloats = 41;
  // The shadow map's square and the half width of ground it covers, per quality: the texel
  // stays near 2 cm on both, the Fine one reaches further and filters nine taps.
  static constexpr int kFastShadowSize = 1536, kFineShadowSize = 2048;
  static constexpr float kFastShadowRadius = 16.0f, kFineShadowRadius = 20.0f;
  static constexpr int kFineSamples = 4;
  // Round meshes' segments around: vertex work, not pixels, bounds a software rasterizer on a
  // fight's many small body parts, and 16 still reads as round at fighter size.
  static constexpr int kSegments = 16;
  // A shadow's outline is read at a 2 cm texel: half the segments draw the same shadow there
  // for a quarter of a sphere's triangles.
  static constexpr int kShadowSegments = 8;

  void Collect(Scene& scene);
  void CollectSparks(const ParticleBurst& burst);
  // Aims the shadow map's box at the focus (snapped to whole texels).
  void PlaceShadow(const Vector3& focus);
  static Matrix4 ViewProjection(const Camera& camera, float aspect);
  // Orders and culls the frame's draws against `frusta_` (the main view's and every view's) and
  // fits the shadow window to what they show.
  void BuildBatches(Vector3 eye);
  void DrawBatches(Batch::Pass pass);
  void ShadowPass();
  // The multisampled framebuffer for a frame of this size; false when this frame draws
  // straight into the window's (Fast, or no multisampling here).
  bool PrepareMultisample(int width, int height);
  void ReleaseMultisample();
  void SkyPass(const Matrix4& viewProj, Vector3 eye);
  void MeshPass(const Matrix4& viewProj, Vector3 eye, bool transparent);
  void UiPass(int width, int height, const std::vector<UiDrawItem>& ui, std::uint64_t caretTextObject,
              bool caretVisible);

  GlApi gl_;
  bool ready_ = false;
  std::unique_ptr<Program> meshProgram_, shadowProgram_, skyProgram_, uiProgram_;
  std::unique_ptr<Program> softMeshProgram_;  // the mesh program with nine shadow taps (Fine)
  RenderQuality quality_ = RenderQuality::Fast;
  std::string rendererName_;
  int maxSamples_ = 0;
  unsigned msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
  int msaaWidth_ = 0, msaaHeight_ = 0, samplesDrawn_ = 0;
  float shadowRadius_ = kFastShadowRadius;
  std::array<MeshBuffers, 5> meshes_, shadowMeshes_;
  unsigned emptyVao_ = 0;
  unsigned instanceVbo_ = 0;
  std::size_t instanceVboBytes_ = 0;
  std::vector<float> instances_;
  std::vector<Batch> batches_;
  unsigned shadowFbo_ = 0, shadowTexture_ = 0;
  int shadowSize_ = kFastShadowSize;
  Matrix4 lightViewProj_;
  // The texels of the shadow map this frame draws (x, y, width, height): the part of the
  // light's square the views can show; the rest of the map is neither cleared nor read.
  std::array<int, 4> shadowWindow_{};
  std::vector<ViewFrustum> frusta_;
  bool shadowsThisFrame_ = false;
  unsigned uiVao_ = 0, uiVbo_ = 0, atlasTexture_ = 0, iconTexture_ = 0;
  std::size_t uiVboBytes_ = 0;

  GlyphAtlas atlas_;
  UiBatch batch_{atlas_};
  std::vector<DrawRecord> draws_;
  std::vector<Transform*> walk_;
  Lighting light_;
  struct SkyLook {
    Color top{0.35f, 0.55f, 0.85f, 1.0f};
    Color horizon{0.8f, 0.85f, 0.9f, 1.0f};
    Color ground{0.3f, 0.3f, 0.3f, 1.0f};
    float fogStart = 1e6f, fogEnd = 2e6f;  // no fog without a backdrop
  };
  SkyLook sky_;
  // The pictures in picture of this frame: where on screen, through which camera, and the UI
  // element they stand in (drawn in its place among the UI, so popups cover or hold them).
  struct View {
    Rect rect;
    const Camera* camera = nullptr;
    std::uint64_t objectId = 0;
    Matrix4 viewProj;  // set for the frame, with the rect's aspect
  };
  std::vector<View> views_;
  bool viewsReady_ = false;  // this frame's batches exist, so views can be drawn
  // Where the UI's vertices stop for a view: the vertex count drawn before it, and the view.
  std::vector<std::pair<std::size_t, const View*>> splits_;
  void ViewPass(const View& view);
  Material defaultMaterial_;
  Stats stats_;
};

}  // namespace rb
