/*
 * Draws a frame with OpenGL: a shadow map, the lit scene, a sky and the UI, with extra camera
 * views set into the UI. Render drives it: Collect flattens the scene into draw records,
 * PlaceShadow aims the light's square, BuildBatches culls, sorts and uploads instances, and the
 * passes then replay those batches. The order matters, since later steps read member state that
 * earlier ones left, such as frusta_, lightViewProj_, shadowWindow_ and batches_. Init must
 * succeed first; until then Render returns at once. The GL calls need the context current.
 */
#include "engine/desktop/GlRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/desktop/IconAtlas.h"
#include "engine/desktop/MeshBuilder.h"
#include "engine/desktop/Sparks.h"
#include "platform/Camera.h"

namespace rb {

namespace {

// Scales a unit mesh per instance, then places it. aSide times iSizeSeg.w moves vertices along
// local y without scaling them, so a capsule's caps stay round while its middle stretches. The
// normal is divided by the size because normals scale inversely to positions; that is why Collect
// never lets a size reach zero. The input locations must match the pointers set in Init and
// DrawBatches.
constexpr const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aSide;
layout(location = 3) in mat4 iModel;
layout(location = 7) in mat3 iNormal;
layout(location = 10) in vec4 iSizeSeg;
layout(location = 11) in vec4 iColor;
layout(location = 12) in vec4 iEmissionSmooth;
layout(location = 13) in vec4 iParams;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vLight;
flat out vec4 vColor;
flat out vec4 vEmissionSmooth;
flat out vec4 vParams;
void main() {
  vec3 local = aPos * iSizeSeg.xyz + vec3(0.0, aSide * iSizeSeg.w, 0.0);
  vec4 world = iModel * vec4(local, 1.0);
  vWorld = world.xyz;
  vNormal = iNormal * (aNormal / iSizeSeg.xyz);
  vLight = uLightViewProj * world;
  vColor = iColor;
  vEmissionSmooth = iEmissionSmooth;
  vParams = iParams;
  gl_Position = uViewProj * world;
}
)";

// Lights in squared colour space and takes the root at the end. Shininess runs from 2 at
// smoothness 0 to 2048 at smoothness 1, and the highlight is also multiplied by smoothness, so a
// fully rough surface has none. The shadow bias is largest, 0.0015, where light grazes the surface
// and 0.0004 where it hits head on. Back faces get a flipped normal. SOFT_SHADOWS is defined by
// Init for the second variant, which is why the first line of this source has to stay as it is.
constexpr const char* kMeshFs = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vLight;
flat in vec4 vColor;
flat in vec4 vEmissionSmooth;
flat in vec4 vParams;  // metallic, receives shadows
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uSkyTop;
uniform vec3 uSkyGround;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform vec3 uEye;
uniform sampler2DShadow uShadow;
uniform float uShadowOn;
out vec4 fragColor;
// Gamma 2 instead of 2.2: a square and a root cost far less than pow on a software rasterizer.
vec3 lin(vec3 c) { return c * c; }
uniform vec2 uShadowTexel;
float shadowAt(float ndl) {
  vec3 p = vLight.xyz * 0.5 + 0.5;  // orthographic: w is 1
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float z = p.z - mix(0.0015, 0.0004, ndl);
#ifdef SOFT_SHADOWS
  // Nine linear taps a texel and a half apart: a penumbra some five texels wide, with no
  // steps left along the edge.
  float lit = 0.0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) lit += texture(uShadow, vec3(p.xy + vec2(x, y) * 1.5 * uShadowTexel, z));
  lit *= 1.0 / 9.0;
#else
  // Two linear taps (the sampler compares the four nearest texels of each and blends them),
  // 1.3 texels apart on a slant: the edge's ramp grows from one texel to two, and the steps a
  // single tap leaves along it blend away, at half the cost of four taps on a software
  // rasterizer. (A per-pixel jitter of one tap costs nothing but reads as grain.)
  vec2 o = vec2(0.6, 0.3) * uShadowTexel;
  float lit = 0.5 * (texture(uShadow, vec3(p.xy + o, z)) + texture(uShadow, vec3(p.xy - o, z)));
#endif
  // Shadows thin out over the outer tenth of the map's square instead of ending at a line.
  vec2 e = abs(vLight.xy);
  return mix(lit, 1.0, smoothstep(0.9, 1.0, max(e.x, e.y)));
}
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 l = -uLightDir;
  vec3 v = normalize(uEye - vWorld);
  vec3 h = normalize(l + v);
  vec3 albedo = lin(vColor.rgb);
  float uSmooth = vEmissionSmooth.w, uMetal = vParams.x;
  float ndl = max(dot(n, l), 0.0);
  float shadow = uShadowOn > 0.5 && vParams.y > 0.5 ? shadowAt(ndl) : 1.0;
  // Ambient from the sky above and the ground below, tinted by the light's ambient colour.
  vec3 hemi = mix(lin(uSkyGround), lin(uSkyTop), n.y * 0.5 + 0.5);
  vec3 ambient = lin(uAmbient) * (0.65 + 0.7 * hemi);
  float shininess = exp2(10.0 * uSmooth + 1.0);
  float specular = pow(max(dot(n, h), 0.0), shininess) * mix(0.04, 1.0, uMetal) * uSmooth * (shininess + 8.0) / 25.0;
  float edge = 1.0 - max(dot(n, v), 0.0);
  float rim = edge * edge * edge * 0.25;
  vec3 c = albedo * (ambient + lin(uLightColor) * ndl * shadow * (1.0 - 0.5 * uMetal));
  c += lin(uLightColor) * specular * shadow + albedo * hemi * rim + lin(vEmissionSmooth.rgb);
  float d = length(uEye - vWorld);
  c = mix(c, lin(uFogColor), clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0));
  fragColor = vec4(sqrt(max(c, vec3(0.0))), vColor.a);
}
)";

// Must place vertices just as kMeshVs does, or shadows would come loose from their meshes. It
// reads fewer attributes but uses the same locations, so DrawBatches can serve both programs. Here
// uLightViewProj holds the light's matrix narrowed to the shadow window, not the one the mesh
// shader gets.
constexpr const char* kShadowVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in float aSide;
layout(location = 3) in mat4 iModel;
layout(location = 10) in vec4 iSizeSeg;
uniform mat4 uLightViewProj;
void main() {
  vec3 local = aPos * iSizeSeg.xyz + vec3(0.0, aSide * iSizeSeg.w, 0.0);
  gl_Position = uLightViewProj * iModel * vec4(local, 1.0);
}
)";

// Writes no colour: the shadow framebuffer has only a depth attachment, and depth is written
// without help from the shader.
constexpr const char* kShadowFs = R"(#version 330 core
void main() {}
)";

// Builds one triangle from the vertex number alone: (-1,-1), (3,-1) and (-1,3), which covers the
// whole viewport without a diagonal seam. Its depth is 1, the far plane, so it loses to whatever
// mesh wrote a nearer depth. vFar is divided by w in the fragment shader, because the quotient
// itself does not interpolate linearly.
constexpr const char* kSkyVs = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec4 vFar;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vFar = uInvViewProj * vec4(p, 1.0, 1.0);
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Blends from the horizon colour up to the top or down to the ground colour; the square root makes
// the change quickest near the horizon. The sun is a tight disc from the 192nd power of the cosine
// (s64 cubed) plus a wide, faint glow from the 16th. Colours are used as given, without the
// squaring of the mesh shader.
constexpr const char* kSkyFs = R"(#version 330 core
in vec4 vFar;
uniform vec3 uEye;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
  vec3 dir = normalize(vFar.xyz / vFar.w - uEye);
  float y = dir.y;
  vec3 c = y >= 0.0 ? mix(uHorizon, uTop, sqrt(y)) : mix(uHorizon, uGround, sqrt(-y));
  float sun = max(dot(dir, -uSunDir), 0.0);
  float s2 = sun * sun, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8;
  float s64 = s16 * s16 * s16 * s16;
  c += uSunColor * (s64 * s64 * s64 * 0.8 + s16 * 0.1);
  fragColor = vec4(c, 1.0);
}
)";

// Positions arrive in pixels with the origin at the bottom left: on a screen 1280 wide, x 640
// lands at 0 in clip space. Clip, params and size are flat, so the corners of a triangle need to
// carry the same values.
constexpr const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aClip;
layout(location = 4) in vec4 aParams;
layout(location = 5) in vec2 aSize;
uniform vec2 uScreen;
out vec2 vPos;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vClip;
flat out vec4 vParams;
flat out vec2 vSize;
void main() {
  vPos = aPos;
  vUv = aUv;
  vColor = aColor;
  vClip = aClip;
  vParams = aParams;
  vSize = aSize;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// vParams.x picks the kind: above 1.5 a picture, above 0.5 a glyph, otherwise a shape. For the
// first two vUv is a texture coordinate, for shapes it is a pixel offset within the element.
// vParams.w is a fill mode, negative for none, packed as method * 2 + flip: mode 3 is method 1
// flipped, so with an amount of 0.25 in vParams.z only the top quarter stays. Shape edges come
// from a signed distance: coverage is 0.5 on the outline and fades over one pixel. Shape 3 is a
// ring: at radius 100 the band from 86 to 100 is opaque, the inside 0.45.
constexpr const char* kUiFs = R"(#version 330 core
in vec2 vPos;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vClip;
flat in vec4 vParams;
flat in vec2 vSize;
uniform sampler2D uAtlas;
uniform sampler2D uIcons;
uniform float uScale;
out vec4 fragColor;
const float PI = 3.14159265;
float roundBox(vec2 p, vec2 halfSize, float r) {
  vec2 q = abs(p) - halfSize + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
  if (vPos.x < vClip.x || vPos.y < vClip.y || vPos.x >= vClip.z || vPos.y >= vClip.w) discard;
  if (vParams.x > 1.5) {
    fragColor = vColor * texture(uIcons, vUv);
    return;
  }
  if (vParams.x > 0.5) {
    fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
    return;
  }
  vec2 t = vUv / max(vSize, vec2(1.0));
  int mode = int(vParams.w + 0.5);
  if (vParams.w > -0.5) {
    int method = mode / 2;
    bool flip = (mode - method * 2) == 1;
    float f;
    if (method == 0) f = flip ? 1.0 - t.x : t.x;
    else if (method == 1) f = flip ? 1.0 - t.y : t.y;
    else {
      // Clockwise from the top (origin 0) or from the bottom (origin 1).
      vec2 d = t - vec2(0.5);
      if (flip) d = -d;
      float a = atan(d.x, d.y);
      f = (a < 0.0 ? a + 2.0 * PI : a) / (2.0 * PI);
    }
    if (f > vParams.z) discard;
  }
  int shape = int(vParams.y + 0.5);
  vec2 c = vSize * 0.5;
  vec2 p = vUv - c;
  float sd = -1.0;
  float shade = 1.0;
  float alpha = 1.0;
  if (shape == 1) {
    sd = roundBox(p, c, min(min(c.x, c.y), 14.0 * uScale));
    shade = 1.06 - 0.12 * (1.0 - t.y);
  } else if (shape == 2) {
    sd = length(p) - min(c.x, c.y);
    shade = 1.08 - 0.16 * (1.0 - t.y);
  } else if (shape == 3) {
    float r = min(c.x, c.y);
    sd = length(p) - r;
    float rim = abs(length(p) - r * 0.93) - r * 0.07;
    alpha = mix(0.45, 1.0, clamp(0.5 - rim, 0.0, 1.0));
  }
  float cover = shape == 0 ? 1.0 : clamp(0.5 - sd, 0.0, 1.0);
  fragColor = vec4(vColor.rgb * shade, vColor.a * cover * alpha);
}
)";

// Leaves alpha alone; the passes use it to fold the light's intensity into its colour.
Color Mul(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

}  // namespace

// A linked shader program and the uniform locations the passes set.
struct GlRenderer::Program {
  // 0 means no program was linked; the destructor skips it then.
  unsigned id = 0;
  // One struct serves five different shaders: a uniform a program lacks keeps location -1, and GL
  // ignores a glUniform call on -1.
  int uViewProj = -1, uLightViewProj = -1;
  int uLightDir = -1, uLightColor = -1, uAmbient = -1;
  int uSkyTop = -1, uSkyGround = -1, uFogColor = -1, uFog = -1, uEye = -1, uShadow = -1, uShadowOn = -1;
  int uShadowTexel = -1;
  int uInvViewProj = -1, uTop = -1, uHorizon = -1, uGround = -1, uSunDir = -1, uSunColor = -1;
  int uScreen = -1, uAtlas = -1, uIcons = -1, uScale = -1;

  // Needs a linked id. A misspelt or optimised-away name gives -1 without an error, so a new
  // uniform must be added to the shader, the fields and this list under the same name.
  void Locate(const GlApi& gl) {
    auto at = [&](const char* name) { return gl.GetUniformLocation(id, name); };
    uViewProj = at("uViewProj"), uLightViewProj = at("uLightViewProj");
    uLightDir = at("uLightDir"), uLightColor = at("uLightColor"), uAmbient = at("uAmbient");
    uSkyTop = at("uSkyTop"), uSkyGround = at("uSkyGround"), uFogColor = at("uFogColor"), uFog = at("uFog");
    uEye = at("uEye"), uShadow = at("uShadow"), uShadowOn = at("uShadowOn"), uShadowTexel = at("uShadowTexel");
    uInvViewProj = at("uInvViewProj"), uTop = at("uTop"), uHorizon = at("uHorizon"), uGround = at("uGround");
    uSunDir = at("uSunDir"), uSunColor = at("uSunColor");
    uScreen = at("uScreen"), uAtlas = at("uAtlas"), uIcons = at("uIcons"), uScale = at("uScale");
  }
};

namespace {

// Returns the shader's name, or 0 after logging the driver's message and deleting the failed
// shader. The log is cut at the buffer's 2048 bytes.
unsigned Compile(const GlApi& gl, unsigned kind, const char* source, const char* what) {
  const unsigned s = gl.CreateShader(kind);
  gl.ShaderSource(s, 1, &source, nullptr);
  gl.CompileShader(s);
  int ok = 0;
  gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Problem(std::string("Shader ") + what + " did not compile: " + log);
    gl.DeleteShader(s);
    return 0;
  }
  return s;
}

// Compiles both stages before testing either, so a mistake in each shows up in one run's log.
// Returns 0 on failure, otherwise a program the caller has to delete.
unsigned Link(const GlApi& gl, const char* vs, const char* fs, const char* what) {
  const unsigned v = Compile(gl, GL_VERTEX_SHADER, vs, what), f = Compile(gl, GL_FRAGMENT_SHADER, fs, what);
  if (!v || !f) return 0;
  const unsigned p = gl.CreateProgram();
  gl.AttachShader(p, v);
  gl.AttachShader(p, f);
  gl.LinkProgram(p);
  // Deleting an attached shader only marks it; GL frees it together with the program, so the
  // program's id is all that must be kept.
  gl.DeleteShader(v);
  gl.DeleteShader(f);
  int ok = 0;
  gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    gl.GetProgramInfoLog(p, sizeof log, nullptr, log);
    Log::Problem(std::string("Shader program ") + what + " did not link: " + log);
    gl.DeleteProgram(p);
    return 0;
  }
  return p;
}

void SetColor3(const GlApi& gl, int loc, Color c) { gl.Uniform3f(loc, c.r, c.g, c.b); }
void SetVec3(const GlApi& gl, int loc, Vector3 v) { gl.Uniform3f(loc, v.x, v.y, v.z); }

}  // namespace

// Makes no GL calls, so a renderer can be built before a context exists. The grey material stands
// in wherever a MeshRenderer has none.
GlRenderer::GlRenderer() {
  defaultMaterial_.name = "Default";
  defaultMaterial_.color = {0.75f, 0.75f, 0.75f, 1.0f};
}

// The context must still be current. ready_ is checked first because without a successful Load the
// function pointers cannot be called. Names that are 0, such as shadowFbo_ after an incomplete
// framebuffer, are ignored by the GL delete functions.
GlRenderer::~GlRenderer() {
  if (!ready_) return;
  for (auto* set : {&meshes_, &shadowMeshes_})
    for (auto& m : *set) {
      gl_.DeleteBuffers(1, &m.vbo);
      gl_.DeleteBuffers(1, &m.ebo);
      gl_.DeleteVertexArrays(1, &m.vao);
    }
  for (Program* p :
       {meshProgram_.get(), softMeshProgram_.get(), shadowProgram_.get(), skyProgram_.get(), uiProgram_.get()})
    if (p && p->id) gl_.DeleteProgram(p->id);
  ReleaseMultisample();
  gl_.DeleteBuffers(1, &instanceVbo_);
  gl_.DeleteVertexArrays(1, &emptyVao_);
  gl_.DeleteVertexArrays(1, &uiVao_);
  gl_.DeleteBuffers(1, &uiVbo_);
  gl_.DeleteTextures(1, &atlasTexture_);
  gl_.DeleteTextures(1, &iconTexture_);
  gl_.DeleteTextures(1, &shadowTexture_);
  gl_.DeleteFramebuffers(1, &shadowFbo_);
}

// Matches lower-cased substrings, so "Software Rasterizer" anywhere in the driver's name gives
// Fast. An unknown or empty name gives Fine.
RenderQuality GlRenderer::QualityFor(std::string_view rendererName) {
  std::string name(rendererName);
  // The unsigned char parameter matters: tolower is undefined for negative values, which plain
  // char can hold.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "lavapipe",
                               "basic render driver"})
    if (name.find(software) != std::string::npos) return RenderQuality::Fast;
  return RenderQuality::Fine;
}

// Switches shadow reach, shadow map size and multisampling together. It may be called before Init,
// which then creates the texture at the size stored here, but Init ends by choosing a quality
// itself, so a caller's own choice has to be made after Init.
void GlRenderer::SetQuality(RenderQuality quality) {
  quality_ = quality;
  const bool fine = quality == RenderQuality::Fine;
  shadowRadius_ = fine ? kFineShadowRadius : kFastShadowRadius;
  const int size = fine ? kFineShadowSize : kFastShadowSize;
  // The texture keeps its name, so it stays attached to shadowFbo_ and only its storage is
  // replaced. Its old contents are lost, which does no harm between frames because ShadowPass
  // redraws what is needed.
  if (ready_ && shadowTexture_ && size != shadowSize_) {
    gl_.BindTexture(GL_TEXTURE_2D, shadowTexture_);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  }
  shadowSize_ = size;
  // Fast never draws multisampled, so the buffers are given back now; returning to Fine makes
  // PrepareMultisample build them anew.
  if (!fine) ReleaseMultisample();
}

// Returns whether msaaFbo_ can be drawn to at this size, rebuilding it when the window's size
// changed. On false the caller draws straight into the window. It may leave framebuffer 0 bound,
// so Render binds its target afterwards.
bool GlRenderer::PrepareMultisample(int width, int height) {
  if (quality_ != RenderQuality::Fine || maxSamples_ < 2) return false;
  if (msaaFbo_ && msaaWidth_ == width && msaaHeight_ == height) return true;
  ReleaseMultisample();
  // Colour and depth must share one sample count or the framebuffer is incomplete. Render repeats
  // this expression for samplesDrawn_, so the two have to change together.
  const int samples = std::min(kFineSamples, maxSamples_);
  gl_.GenRenderbuffers(1, &msaaColor_);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
  gl_.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  gl_.GenRenderbuffers(1, &msaaDepth_);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
  gl_.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
  gl_.GenFramebuffers(1, &msaaFbo_);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
  const bool complete = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    Log::Error("The multisampled framebuffer is incomplete; drawing without multisampling");
    ReleaseMultisample();
    // Keeps a driver that refused once from being asked again in later frames: the test at the top
    // fails from now on.
    maxSamples_ = 0;
    return false;
  }
  msaaWidth_ = width, msaaHeight_ = height;
  return true;
}

// Can be called repeatedly and on half-built buffers: only non-zero names are deleted, and
// clearing the names and sizes makes the next PrepareMultisample start afresh.
void GlRenderer::ReleaseMultisample() {
  if (msaaFbo_) gl_.DeleteFramebuffers(1, &msaaFbo_);
  if (msaaColor_) gl_.DeleteRenderbuffers(1, &msaaColor_);
  if (msaaDepth_) gl_.DeleteRenderbuffers(1, &msaaDepth_);
  msaaFbo_ = msaaColor_ = msaaDepth_ = 0;
  msaaWidth_ = msaaHeight_ = 0;
}

// Loads the functions, links the programs and then creates meshes, shadow map, UI buffers and
// textures. A missing function or a failed program ends it with false and ready_ unset; an
// incomplete shadow framebuffer only costs the shadows.
bool GlRenderer::Init(const std::vector<std::filesystem::path>& fonts) {
  if (!gl_.Load()) return false;
  // The soft-shadow variant of the mesh program: the same source with one switch set.
  const std::string meshFs(kMeshFs);
  // Must equal the first line of kMeshFs character for character, since that many characters (18)
  // are cut from it. GLSL wants #version before everything else, so the define can only go in
  // after it.
  const std::string versionLine = "#version 330 core\n";
  const std::string softMeshFs = versionLine + "#define SOFT_SHADOWS 1\n" + meshFs.substr(versionLine.size());
  struct ProgramSource {
    // A reference to the member itself, so filling the slot in the loop stores the program in the
    // renderer.
    std::unique_ptr<Program>& slot;
    const char *vs, *fs, *name;
  };
  for (ProgramSource s :
       {ProgramSource{meshProgram_, kMeshVs, kMeshFs, "mesh"},
        ProgramSource{softMeshProgram_, kMeshVs, softMeshFs.c_str(), "mesh with soft shadows"},
        ProgramSource{shadowProgram_, kShadowVs, kShadowFs, "shadow"},
        ProgramSource{skyProgram_, kSkyVs, kSkyFs, "sky"}, ProgramSource{uiProgram_, kUiVs, kUiFs, "ui"}}) {
    s.slot = std::make_unique<Program>();
    s.slot->id = Link(gl_, s.vs, s.fs, s.name);
    if (!s.slot->id) return false;
    // Uniform locations exist only after linking, so this cannot move ahead of Link.
    s.slot->Locate(gl_);
  }

  // Two sets of the five shapes in one loop: i 0 to 4 fills meshes_, 5 to 9 fills shadowMeshes_
  // with its own segment count. For i = 7 that is shape 2 in shadowMeshes_[2]. DrawBatches indexes
  // by the shape's value too, so the enum's values must stay 0 to 4.
  for (int i = 0; i < 10; ++i) {
    const MeshShape shape = static_cast<MeshShape>(i % 5);
    const MeshData data = MeshBuilder::Build(shape, i < 5 ? kSegments : kShadowSegments);
    MeshBuffers& m = (i < 5 ? meshes_ : shadowMeshes_)[i % 5];
    gl_.GenVertexArrays(1, &m.vao);
    gl_.BindVertexArray(m.vao);
    gl_.GenBuffers(1, &m.vbo);
    gl_.BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                   data.vertices.data(), GL_STATIC_DRAW);
    gl_.GenBuffers(1, &m.ebo);
    // The vertex array remembers this element buffer, so it must be bound while m.vao is;
    // DrawBatches then binds only the vertex array and still finds its indices.
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                   data.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    gl_.EnableVertexAttribArray(0);
    gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, px)));
    gl_.EnableVertexAttribArray(1);
    gl_.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, nx)));
    gl_.EnableVertexAttribArray(2);
    gl_.VertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, side)));
    m.indexCount = static_cast<int>(data.indices.size());
    // Locations 3 to 13 advance once per instance instead of once per vertex. Their pointers are
    // left unset here because they depend on where a batch starts in the instance buffer;
    // DrawBatches sets them.
    for (unsigned a = 3; a <= 13; ++a) {
      gl_.EnableVertexAttribArray(a);
      gl_.VertexAttribDivisor(a, 1);
    }
  }
  // Only a name so far; BuildBatches gives it storage when the first instances arrive.
  gl_.GenBuffers(1, &instanceVbo_);
  // The core profile refuses to draw without a bound vertex array, even for the sky's triangle,
  // which reads no attributes.
  gl_.GenVertexArrays(1, &emptyVao_);

  // Shadow map: a depth texture compared in the shader.
  gl_.GenTextures(1, &shadowTexture_);
  gl_.BindTexture(GL_TEXTURE_2D, shadowTexture_);
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Makes a texture read return the result of a comparison, as sampler2DShadow requires: 1 where
  // the reference depth is at most the stored one, so lit. With linear filtering the four nearest
  // results are blended.
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  gl_.GenFramebuffers(1, &shadowFbo_);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  // There is no colour attachment, so drawing and reading colour are switched off; GL 3.3 may
  // otherwise call the framebuffer incomplete.
  gl_.DrawBuffer(GL_NONE);
  gl_.ReadBuffer(GL_NONE);
  const bool shadowOk = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!shadowOk) {
    Log::Error("Shadow map framebuffer is incomplete; drawing without shadows");
    gl_.DeleteFramebuffers(1, &shadowFbo_);
    // Zero is what ShadowPass tests, so the frame goes on with shadowing switched off in the mesh
    // shader.
    shadowFbo_ = 0;
  }

  // UI: one stream of UiVertex, and the glyph atlas.
  gl_.GenVertexArrays(1, &uiVao_);
  gl_.BindVertexArray(uiVao_);
  gl_.GenBuffers(1, &uiVbo_);
  gl_.BindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
  struct Attr {
    int size;
    std::size_t offset;
  };
  // Listed in the order of kUiVs's locations 0 to 5. Each entry names the first float of a group
  // and reads the following ones too, so the members of UiVertex within a group must stay adjacent
  // and in order.
  const Attr attrs[] = {{2, offsetof(UiVertex, x)},      {2, offsetof(UiVertex, u)},    {4, offsetof(UiVertex, r)},
                        {4, offsetof(UiVertex, clipX0)}, {4, offsetof(UiVertex, kind)}, {2, offsetof(UiVertex, width)}};
  for (unsigned i = 0; i < 6; ++i) {
    gl_.EnableVertexAttribArray(i);
    gl_.VertexAttribPointer(i, attrs[i].size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(attrs[i].offset));
  }
  gl_.BindVertexArray(0);
  gl_.GenTextures(1, &atlasTexture_);
  gl_.BindTexture(GL_TEXTURE_2D, atlasTexture_);
  // Rows of one-byte texels need not be a multiple of four bytes long, which is what GL assumes by
  // default.
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas_.pixels().data());
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  // The pictures are painted once; mipmaps keep them smooth at every button size.
  {
    const IconAtlas icons;
    gl_.GenTextures(1, &iconTexture_);
    gl_.BindTexture(GL_TEXTURE_2D, iconTexture_);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> level = icons.pixels();
    int w = IconAtlas::kWidth, h = IconAtlas::kHeight;
    for (int l = 0; l < IconAtlas::kMipLevels; ++l) {
      if (l > 0) {
        // HalfSize takes the size of the level it reads, so w and h are halved only after the
        // call: a 256 by 128 level yields a 128 by 64 one. max keeps a side from reaching 0 in a
        // long chain.
        level = IconAtlas::HalfSize(level, w, h);
        w = std::max(1, w / 2), h = std::max(1, h / 2);
      }
      gl_.TexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    }
    // The chain stops before 1 by 1. Without this limit GL would count the missing levels, hold
    // the texture incomplete and not sample the pictures.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, IconAtlas::kMipLevels - 1);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  atlas_.Open(fonts);
  draws_.reserve(256);
  walk_.reserve(256);
  // Set before SetQuality below, which resizes the shadow texture only on a ready renderer. Set
  // any later, shadowSize_ could change while the texture kept its old size.
  ready_ = true;
  const auto* name = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
  rendererName_ = name ? name : "";
  // Must be known before the first PrepareMultisample, which caps its sample count with it.
  gl_.GetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
  SetQuality(QualityFor(rendererName_));
  Log::Info("Renderer: " + rendererName_ + ", OpenGL " + reinterpret_cast<const char*>(gl_.GetString(GL_VERSION)) +
            "; suits the " + (quality_ == RenderQuality::Fine ? "fine" : "fast") + " quality");
  return true;
}

// Rebuilds the frame's records from nothing: draws_, views_, light_ and sky_. It walks the
// hierarchy with its own stack, so deep trees do not deepen the call stack. The last root and the
// last child are taken first, and the first enabled light and backdrop met in that order win;
// later ones are ignored.
void GlRenderer::Collect(Scene& scene) {
  draws_.clear();
  views_.clear();
  light_ = Lighting{};
  sky_ = SkyLook{};
  bool haveLight = false, haveSky = false;
  walk_.clear();
  for (GameObject* root : scene.rootObjects()) walk_.push_back(&root->transform());
  while (!walk_.empty()) {
    Transform* t = walk_.back();
    walk_.pop_back();
    GameObject& g = t->gameObject();
    // Skips the children as well, since they are pushed only below: hiding an object hides its
    // whole subtree. A disabled component, by contrast, drops only itself.
    if (!g.activeInHierarchy() || g.hidden) continue;
    for (Transform* child : t->children()) walk_.push_back(child);
    for (const auto& owned : g.components()) {
      Component* c = owned.get();
      if (!c->enabled()) continue;
      if (auto* mr = dynamic_cast<MeshRenderer*>(c)) {
        DrawRecord r;
        const Vector3 s = mr->size;
        const Vector3 scale = t->lossyScale();
        // The offset is applied before the object's own transform, so it turns and scales with the
        // object. The mesh's size is kept out of the matrix and goes to the shader separately.
        r.model = Matrix4::TRS(t->position(), t->rotation(), scale) *
                  Matrix4::TRS(mr->offset, Quaternion::Identity(), Vector3::One());
        r.normal = r.model.NormalMatrix();
        // Takes negative sizes as their absolute value and lifts zero to 0.0001, because the
        // vertex shader divides normals by the size.
        auto positive = [](float v) { return std::max(std::fabs(v), 1e-4f); };
        switch (mr->shape) {
          case MeshShape::Box:
            r.size = {positive(s.x), positive(s.y), positive(s.z)};
            break;
          case MeshShape::Sphere:
            // Spheres and capsules store a radius, whereas the other shapes store full extents;
            // only x of the size counts for a sphere.
            r.size = Vector3::One() * positive(s.x * 0.5f);
            break;
          case MeshShape::Capsule: {
            const float radius = positive(s.x * 0.5f);
            r.size = Vector3::One() * radius;
            // Half the length of the straight part. A size of x 1 and y 3 gives radius 0.5 and
            // half segment 1.0, so the whole is 2 * (1.0 + 0.5) = 3 high. A capsule shorter than
            // it is wide ends at 0 and becomes a sphere.
            r.halfSegment = std::max(0.0f, std::fabs(s.y) * 0.5f - radius);
            break;
          }
          case MeshShape::Cylinder:
            r.size = {positive(s.x), positive(s.y), positive(s.x)};
            break;
          case MeshShape::Plane:
            // A plane has no thickness; y is 1 so that dividing its normal by the size leaves the
            // y part unchanged.
            r.size = {positive(s.x), 1.0f, positive(s.z)};
            break;
        }
        const Material& m = mr->material ? *mr->material : defaultMaterial_;
        r.color = m.color;
        // Alpha serves as the emission's strength: (1, 0.5, 0) at alpha 0.5 becomes (0.5, 0.25,
        // 0). The mesh shader then squares it.
        r.emission = Color{m.emission.r * m.emission.a, m.emission.g * m.emission.a, m.emission.b * m.emission.a, 1.0f};
        r.smoothness = m.smoothness;
        r.metallic = m.metallic;
        r.shape = mr->shape;
        r.castShadows = mr->castShadows;
        r.receiveShadows = mr->receiveShadows;
        // Alpha a hair below 1 still counts as solid, which keeps rounding from sending a mesh to
        // the blended pass.
        r.transparent = r.color.a < 0.999f;
        // The unit meshes' half extents at this size (see MeshBuilder), then placed in the world.
        Vector3 half = r.size * 0.5f;
        // Sphere and capsule sizes are radii already, so they are not halved. The capsule above,
        // radius 0.5 and half segment 1.0, gets half extents (0.5, 1.5, 0.5).
        if (r.shape == MeshShape::Sphere) half = r.size;
        if (r.shape == MeshShape::Capsule) half = r.size + Vector3{0.0f, r.halfSegment, 0.0f};
        if (r.shape == MeshShape::Plane) half.y = 0.0f;
        r.bounds = ViewFrustum::Place(r.model, half);
        // A mesh with alpha 0 is dropped entirely, so it casts no shadow either.
        if (r.color.a > 0.0f) draws_.push_back(r);
      } else if (auto* burst = dynamic_cast<ParticleBurst*>(c)) {
        CollectSparks(*burst);
      } else if (auto* view = dynamic_cast<CameraView*>(c)) {
        const Camera* source = view->source.get();
        // A view needs a RectTransform on the same object and a camera that is active. The camera
        // is kept as a bare pointer, valid only while the scene stays unchanged during this frame.
        // The identity matrix is a placeholder that Render overwrites.
        if (auto* rt = g.GetComponent<RectTransform>(); rt && source && source->isActiveAndEnabled())
          views_.push_back({rt->screenRect(), source, g.instanceId(), Matrix4::Identity()});
      } else if (auto* dl = dynamic_cast<DirectionalLight*>(c); dl && !haveLight) {
        haveLight = true;
        light_.direction = t->forward().Normalized();
        light_.color = dl->color;
        light_.intensity = dl->intensity;
        light_.ambient = dl->ambient;
        light_.shadows = dl->shadows;
      } else if (auto* sb = dynamic_cast<SkyBackdrop*>(c); sb && !haveSky) {
        haveSky = true;
        sky_ = {sb->top, sb->horizon, sb->ground, sb->fogStart, sb->fogEnd};
      }
    }
  }
  // A direction of almost no length cannot orient the light in PlaceShadow, so the light then
  // points straight down.
  if (light_.direction.SqrMagnitude() < 1e-6f) light_.direction = Vector3::Down();
}

// Turns a playing burst into ordinary sphere records, so sparks share the meshes' culling, sorting
// and instancing.
void GlRenderer::CollectSparks(const ParticleBurst& burst) {
  if (!burst.playing()) return;
  // The index starts at -1, so At is asked count + 1 times: with a count of 3 for -1, 0, 1 and 2.
  // Indices for which it returns false add nothing.
  for (int i = -1; i < burst.count; ++i) {
    Spark spark;
    if (!Sparks::At(burst, i, spark)) continue;
    DrawRecord r;
    r.model = Matrix4::TRS(spark.position, Quaternion::Identity(), Vector3::One());
    r.normal = r.model.NormalMatrix();
    r.size = Vector3::One() * std::max(spark.size * 0.5f, 1e-4f);
    // The model matrix neither turns nor scales, so the radius is the world half extent and
    // ViewFrustum::Place is not needed.
    r.bounds = {spark.position, r.size};
    // Sparks glow: mostly their own light, so they read against a bright arena too.
    r.color = spark.color;
    r.emission = {spark.color.r * 0.85f, spark.color.g * 0.85f, spark.color.b * 0.85f, 1.0f};
    r.smoothness = 0.0f;
    r.shape = MeshShape::Sphere;
    r.castShadows = false;
    r.receiveShadows = false;
    r.transparent = spark.color.a < 0.999f;
    draws_.push_back(r);
    ++stats_.sparks;
  }
}

// Turns draws_ into GPU-ready batches and decides which part of the shadow map is needed. frusta_
// must hold the main view and the inset views, and PlaceShadow must have set lightViewProj_. One
// set of batches serves all of those views, so an object seen by only one of them is still
// submitted in the others.
void GlRenderer::BuildBatches(Vector3 eye) {
  // What no view can see is left out of the views' passes: its vertices cost a software
  // rasterizer as much as if it were on screen. It may still throw a shadow into a view.
  float yMin = 1e30f, yMax = -1e30f;  // the heights of what is seen and takes shadows
  for (DrawRecord& r : draws_) {
    r.seen = std::any_of(frusta_.begin(), frusta_.end(), [&](const ViewFrustum& f) { return f.Touches(r.bounds); });
    if (r.seen && r.receiveShadows) {
      yMin = std::min(yMin, r.bounds.centre.y - r.bounds.half.y);
      yMax = std::max(yMax, r.bounds.centre.y + r.bounds.half.y);
    }
  }
  // The shadow map is drawn only where a view can show a shadow: its square cut to what the
  // views see at those heights, a few texels wider for the filter's reach.
  ViewFrustum::Area window;
  // With no visible receiver yMin stays at 1e30, above yMax, and no view widens the window.
  if (yMin <= yMax)
    for (const ViewFrustum& f : frusta_) window.Extend(f.LightArea(lightViewProj_, yMin, yMax));
  // The map spans 2 units of clip space, so a texel is 2 / size and the margin four texels: at
  // 1024 that is 8 / 1024, about 0.0078.
  const float size = static_cast<float>(shadowSize_), margin = 4.0f * 2.0f / size;
  window = ViewFrustum::Area{window.x0 - margin, window.y0 - margin, window.x1 + margin, window.y1 + margin}.Intersect(
      {-1.0f, -1.0f, 1.0f, 1.0f});
  shadowWindow_ = {};
  if (!window.empty()) {
    // Rounds outwards so that partly touched texels count: at size 1024 a coordinate of 0.1 maps
    // to 563.2, giving 563 as a lower edge and 564 as an upper one.
    auto texel = [size](float ndc, bool up) {
      const float t = (ndc * 0.5f + 0.5f) * size;
      return static_cast<int>(up ? std::ceil(t) : std::floor(t));
    };
    const int x0 = texel(window.x0, false), y0 = texel(window.y0, false);
    // Holds x, y, width and height in texels. A width or height of 0 makes both the caster loop
    // below and ShadowPass skip their work.
    shadowWindow_ = {x0, y0, texel(window.x1, true) - x0, texel(window.y1, true) - y0};
  }
  stats_.shadowTexels = shadowWindow_[2] * shadowWindow_[3];

  // By kind (each kind is one instanced draw, floors last), then small things near the eye
  // first, so the depth test spares most pixels behind the fighters their shading.
  auto key = [eye](const DrawRecord& r) {
    // The sum of the half extents: a floor 20 by 20 has 10 + 0 + 10 = 20 and counts as big.
    const float big = r.bounds.half.x + r.bounds.half.y + r.bounds.half.z;
    // The added 1e12 outweighs ordinary squared distances, so big opaque things come after the
    // small ones of their kind; their centre says little about how near they are. In the reversed
    // order of blended things they come first.
    return (r.bounds.centre - eye).SqrMagnitude() + (big > 4.0f ? 1e12f : 0.0f);
  };
  auto order = [](const DrawRecord& r) {
    // Opaque kinds get 0 to 5 and blended ones 10 to 15, so the two groups never mix and equal
    // shapes lie side by side, which the merging in add relies on. Distance decides only within a
    // kind.
    return (r.transparent ? 10 : 0) + (r.shape == MeshShape::Plane ? 5 : static_cast<int>(r.shape));
  };
  std::sort(draws_.begin(), draws_.end(), [&](const DrawRecord& a, const DrawRecord& b) {
    const int oa = order(a), ob = order(b);
    if (oa != ob) return oa < ob;
    // Blended things far to near, so nearer ones cover farther ones.
    return a.transparent ? key(a) > key(b) : key(a) < key(b);
  });

  instances_.clear();
  batches_.clear();
  // Writes one record of 41 floats: 16 for the model matrix, 9 for the normal matrix and 16 more.
  // kInstanceFloats and the offsets in DrawBatches must agree with this layout; the last two zeros
  // only fill up iParams.
  auto append = [this](const DrawRecord& r) {
    const float* model = r.model.data();
    instances_.insert(instances_.end(), model, model + 16);
    instances_.insert(instances_.end(), r.normal.begin(), r.normal.end());
    const float rest[16] = {r.size.x,
                            r.size.y,
                            r.size.z,
                            r.halfSegment,
                            r.color.r,
                            r.color.g,
                            r.color.b,
                            r.color.a,
                            r.emission.r,
                            r.emission.g,
                            r.emission.b,
                            Mathf::Clamp01(r.smoothness),
                            Mathf::Clamp01(r.metallic),
                            r.receiveShadows ? 1.0f : 0.0f,
                            0.0f,
                            0.0f};
    instances_.insert(instances_.end(), rest, rest + 16);
  };
  auto add = [this, &append](const DrawRecord& r, Batch::Pass pass) {
    // The record's number has to be taken before append makes the buffer longer.
    const int index = static_cast<int>(instances_.size() / kInstanceFloats);
    append(r);
    // Extends the last batch when pass and shape match, otherwise starts one. Three boxes and then
    // two spheres give a box batch from 0 with count 3 and a sphere batch from 3 with count 2.
    if (!batches_.empty() && batches_.back().pass == pass && batches_.back().shape == r.shape)
      ++batches_.back().count;
    else
      batches_.push_back({pass, r.shape, index, 1});
  };
  for (const DrawRecord& r : draws_)
    if (r.seen) add(r, r.transparent ? Batch::Pass::Transparent : Batch::Pass::Opaque);
  // Goes over draws_ again without asking for seen, since something out of sight can still throw a
  // shadow into view. A visible caster is therefore stored twice, because a batch needs its
  // records in one unbroken run.
  if (shadowWindow_[2] > 0 && shadowWindow_[3] > 0)
    for (const DrawRecord& r : draws_) {
      // Planes shadow only what lies under them; whatever lies wholly outside the shadow's
      // window casts nothing into it.
      if (!r.castShadows || r.transparent || r.shape == MeshShape::Plane) continue;
      // What glows stands for a light (a lantern, a neon sign): a light casts no shadow of itself.
      if (std::max({r.emission.r, r.emission.g, r.emission.b}) > 0.25f) continue;
      if (ViewFrustum::Project(lightViewProj_, r.bounds).Intersect(window).empty()) continue;
      add(r, Batch::Pass::Shadow);
    }

  gl_.BindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  const std::size_t bytes = instances_.size() * sizeof(float);
  // The buffer only grows, to twice the need and at least 64 KiB, which is room for 399 records of
  // 164 bytes. In other frames the existing storage is overwritten in place.
  if (bytes > instanceVboBytes_) {
    instanceVboBytes_ = std::max(bytes * 2, static_cast<std::size_t>(64 * 1024));
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceVboBytes_), nullptr, GL_DYNAMIC_DRAW);
  }
  if (bytes) gl_.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());
}

// Draws the stored batches of one pass with the program and state the caller has set. It runs
// again for each inset view, so stats_.meshes counts an instance once per view drawn.
void GlRenderer::DrawBatches(Batch::Pass pass) {
  const auto stride = static_cast<GLsizei>(kInstanceFloats * sizeof(float));
  for (const Batch& b : batches_) {
    if (b.pass != pass) continue;
    const MeshBuffers& m = (pass == Batch::Pass::Shadow ? shadowMeshes_ : meshes_)[static_cast<int>(b.shape)];
    gl_.BindVertexArray(m.vao);
    // VertexAttribPointer records the buffer bound at that moment, so this must come before the
    // attr calls; after Init the mesh's own vertex buffer may be bound instead.
    gl_.BindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // The batch's instances start `first` records into the buffer.
    const std::size_t base = static_cast<std::size_t>(b.first) * kInstanceFloats * sizeof(float);
    auto attr = [&](unsigned location, int size, std::size_t floatOffset) {
      gl_.VertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + floatOffset * sizeof(float)));
    };
    // A matrix attribute takes one location per column: 3 to 6 here and 7 to 9 for the normal
    // matrix.
    for (unsigned c = 0; c < 4; ++c) attr(3 + c, 4, c * 4);       // model matrix columns
    for (unsigned c = 0; c < 3; ++c) attr(7 + c, 3, 16 + c * 3);  // normal matrix columns
    attr(10, 4, 25);                                              // size, half segment
    attr(11, 4, 29);                                              // colour
    attr(12, 4, 33);                                              // emission, smoothness
    attr(13, 4, 37);                                              // metallic, receives shadows
    gl_.DrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, b.count);
    if (pass == Batch::Pass::Shadow)
      stats_.shadowCasters += b.count;
    else
      stats_.meshes += b.count;
  }
}

// Aims an orthographic box along the light at the focus. Its width follows shadowRadius_ and its
// snapping shadowSize_, so both must be settled for the frame before this runs.
void GlRenderer::PlaceShadow(const Vector3& focus) {
  const float radius = shadowRadius_, depth = 120.0f;
  // LookRotation needs an up vector that is not parallel to the direction, so a nearly vertical
  // light uses forward instead.
  const Quaternion rot = Quaternion::LookRotation(
      light_.direction, std::fabs(light_.direction.y) > 0.99f ? Vector3::Forward() : Vector3::Up());
  // Snap the focus to whole shadow texels in the light's view, so the shadows do not crawl as
  // the camera moves.
  const float texel = 2.0f * radius / static_cast<float>(shadowSize_);
  Vector3 lf = Quaternion::Inverse(rot) * focus;
  lf.x = std::floor(lf.x / texel) * texel;
  lf.y = std::floor(lf.y / texel) * texel;
  const Vector3 snapped = rot * lf;
  // Starts half the depth before the focus, so the 120 units reach 60 to either side of it along
  // the light.
  const Vector3 eye = snapped - light_.direction * (depth * 0.5f);
  lightViewProj_ = Matrix4::Orthographic(-radius, radius, -radius, radius, 0.0f, depth) * Matrix4::View(eye, rot);
}

// Mends odd camera settings instead of failing: the near plane is at least 0.01 and the far plane
// at least 1 beyond it, so near 5 with far 3 gives far 6. The field of view is held to 1 to 179
// degrees, where the projection stays finite.
Matrix4 GlRenderer::ViewProjection(const Camera& camera, float aspect) {
  const Transform& ct = camera.transform();
  const float nearZ = std::max(0.01f, camera.nearClipPlane);
  const float farZ = std::max(nearZ + 1.0f, camera.farClipPlane);
  return Matrix4::Perspective(Mathf::Clamp(camera.fieldOfView, 1.0f, 179.0f), aspect, nearZ, farZ) *
         Matrix4::View(ct.position(), ct.rotation());
}

// Draws the casters' depth into the window of the map that BuildBatches chose. shadowsThisFrame_
// tells MeshPass whether to shade with the map, so it is cleared before the early return.
void GlRenderer::ShadowPass() {
  shadowsThisFrame_ = false;
  if (!light_.shadows || !shadowFbo_) return;
  shadowsThisFrame_ = true;
  // Nothing any view shows takes a shadow: the map is not read this frame.
  if (shadowWindow_[2] <= 0 || shadowWindow_[3] <= 0) return;
  gl_.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  // Only the window's texels are drawn; the shader reads no others this frame. The viewport
  // holds the drawing to them (the light's square narrowed to the window puts every texel where
  // it was), and the whole map is cleared: a software rasterizer clears whole tiles far faster
  // than a scissored part of them, so a scissor costs more than the texels it spares.
  const auto [wx, wy, ww, wh] = shadowWindow_;
  gl_.Viewport(wx, wy, ww, wh);
  gl_.Enable(GL_DEPTH_TEST);
  gl_.DepthMask(GL_TRUE);
  gl_.Clear(GL_DEPTH_BUFFER_BIT);
  const float size = static_cast<float>(shadowSize_);
  // Scales and shifts one axis so that the window's share of clip space fills -1 to 1. With size
  // 1024, first 0 and count 512, a is -1 and b is 0, giving scale 2 and shift 1: -1 stays -1 and 0
  // becomes 1.
  auto narrow = [size](int first, int count, int row, Matrix4& m) {
    const float a = static_cast<float>(first) / size * 2.0f - 1.0f;
    const float b = static_cast<float>(first + count) / size * 2.0f - 1.0f;
    m.at(row, row) = 2.0f / (b - a);
    m.at(row, 3) = -(b + a) / (b - a);
  };
  Matrix4 window;
  narrow(wx, ww, 0, window);
  narrow(wy, wh, 1, window);
  // The window matrix stands on the left because it acts on the light's projected coordinates.
  // lightViewProj_ itself stays whole, as the mesh shader looks texels up across the full map.
  const Matrix4 windowViewProj = window * lightViewProj_;
  gl_.Disable(GL_CULL_FACE);  // thin planes and open shapes cast from either side
  gl_.Enable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth slightly away from the light, more on steep slopes, so lit surfaces do
  // not shadow themselves. It works together with the bias in shadowAt.
  gl_.PolygonOffset(2.0f, 4.0f);
  const Program& p = *shadowProgram_;
  gl_.UseProgram(p.id);
  gl_.UniformMatrix4fv(p.uLightViewProj, 1, GL_FALSE, windowViewProj.data());
  DrawBatches(Batch::Pass::Shadow);
  // Must be switched off again, because the mesh passes do not set it themselves.
  gl_.Disable(GL_POLYGON_OFFSET_FILL);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Fills the pixels the opaque meshes left. It runs after them, so hidden sky is never shaded, and
// before the blended ones, which need it behind them.
void GlRenderer::SkyPass(const Matrix4& viewProj, Vector3 eye) {
  const Program& p = *skyProgram_;
  gl_.Enable(GL_DEPTH_TEST);
  // The sky's depth equals the cleared value of 1, so a strict less-than test would reject it
  // everywhere.
  gl_.DepthFunc(GL_LEQUAL);
  gl_.DepthMask(GL_FALSE);
  gl_.Disable(GL_CULL_FACE);
  gl_.Disable(GL_BLEND);
  gl_.UseProgram(p.id);
  const Matrix4 inv = viewProj.Inverse();
  gl_.UniformMatrix4fv(p.uInvViewProj, 1, GL_FALSE, inv.data());
  SetVec3(gl_, p.uEye, eye);
  SetColor3(gl_, p.uTop, sky_.top);
  SetColor3(gl_, p.uHorizon, sky_.horizon);
  SetColor3(gl_, p.uGround, sky_.ground);
  SetVec3(gl_, p.uSunDir, light_.direction);
  SetColor3(gl_, p.uSunColor, Mul(light_.color, light_.intensity));
  gl_.BindVertexArray(emptyVao_);
  gl_.DrawArrays(GL_TRIANGLES, 0, 3);
  // glClear obeys the depth mask: left off, the next depth clear would do nothing.
  gl_.DepthMask(GL_TRUE);
}

// Draws either the opaque or the blended batches for one view into the framebuffer and viewport
// already set. It sets the depth, culling and blending state it depends on, because the UI and sky
// passes change them.
void GlRenderer::MeshPass(const Matrix4& viewProj, Vector3 eye, bool transparent) {
  const Program& p = quality_ == RenderQuality::Fine ? *softMeshProgram_ : *meshProgram_;
  gl_.Enable(GL_DEPTH_TEST);
  gl_.DepthFunc(GL_LEQUAL);
  gl_.Enable(GL_CULL_FACE);
  gl_.CullFace(GL_BACK);
  gl_.FrontFace(GL_CCW);
  if (transparent) {
    gl_.Enable(GL_BLEND);
    // Colour blends by alpha, while the target's alpha adds up as coverage: 0.5 over an opaque 1
    // gives 0.5 + 0.5 = 1, so the picture stays opaque.
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended things are tested against depth but do not write it, so one does not cut away
    // another drawn later behind it.
    gl_.DepthMask(GL_FALSE);
  } else {
    gl_.Disable(GL_BLEND);
    gl_.DepthMask(GL_TRUE);
  }
  gl_.UseProgram(p.id);
  gl_.UniformMatrix4fv(p.uViewProj, 1, GL_FALSE, viewProj.data());
  gl_.UniformMatrix4fv(p.uLightViewProj, 1, GL_FALSE, lightViewProj_.data());
  SetVec3(gl_, p.uLightDir, light_.direction);
  // The mesh shader squares this product, so intensity 2 gives four times the light of intensity
  // 1; the sky adds the same product unsquared.
  SetColor3(gl_, p.uLightColor, Mul(light_.color, light_.intensity));
  SetColor3(gl_, p.uAmbient, light_.ambient);
  SetColor3(gl_, p.uSkyTop, sky_.top);
  SetColor3(gl_, p.uSkyGround, sky_.ground);
  // Fog ends in the horizon's colour: the shader squares it and takes the root again, so a fully
  // fogged mesh meets the sky's horizon in the same colour.
  SetColor3(gl_, p.uFogColor, sky_.horizon);
  gl_.Uniform2f(p.uFog, sky_.fogStart, sky_.fogEnd);
  SetVec3(gl_, p.uEye, eye);
  // The shadow map keeps to unit 1; the UI uses 0 for glyphs and 2 for pictures.
  gl_.ActiveTexture(GL_TEXTURE1);
  gl_.BindTexture(GL_TEXTURE_2D, shadowTexture_);
  gl_.Uniform1i(p.uShadow, 1);
  gl_.Uniform1f(p.uShadowOn, shadowsThisFrame_ ? 1.0f : 0.0f);
  gl_.Uniform2f(p.uShadowTexel, 1.0f / static_cast<float>(shadowSize_), 1.0f / static_cast<float>(shadowSize_));
  DrawBatches(transparent ? Batch::Pass::Transparent : Batch::Pass::Opaque);
  // Back to writing depth and no blending, so the next clear works and the sky or UI starts from a
  // known state.
  gl_.DepthMask(GL_TRUE);
  gl_.Disable(GL_BLEND);
}

void GlRenderer::UiPass(int width, int height, const std::vector<UiDrawItem>& ui, std::uint64_t caretTextObject,
                        bool caretVisible) {
  // Each view is drawn where its element stands in the UI's order: what lies under the element
  // first, then the view, then the element's own image and everything after it. A view whose
  // element draws nothing goes first.
  splits_.clear();
  // Building comes before drawing: the loop below gathers the vertices and notes in splits_ where
  // each view cuts in, and only then is anything from the batch sent to GL.
  batch_.Begin();
  // False without a main camera. The views' matrices, batches and shadow map were then not
  // prepared, so no view is drawn.
  if (viewsReady_)
    for (const View& view : views_) {
      const bool inList =
          std::any_of(ui.begin(), ui.end(), [&](const UiDrawItem& i) { return i.objectId == view.objectId; });
      if (!inList) ViewPass(view);
    }
  for (const UiDrawItem& item : ui) {
    // Notes the vertex count before the element's first item. An element can have several items,
    // so a view already in splits_ is not added again.
    if (viewsReady_)
      for (const View& view : views_)
        if (view.objectId == item.objectId &&
            std::none_of(splits_.begin(), splits_.end(), [&](const auto& s) { return s.second == &view; }))
          splits_.emplace_back(batch_.vertices().size(), &view);
    batch_.Add(item);
    // The caret goes right after its text and takes the text's colour at full alpha, or black when
    // the text itself is invisible.
    if (caretVisible && item.kind == UiDrawItem::Kind::Text && item.objectId == caretTextObject)
      batch_.AddCaret(item,
                      item.color.a > 0.0f ? Color{item.color.r, item.color.g, item.color.b, 1.0f} : Color::Black());
  }
  stats_.uiItems = static_cast<int>(ui.size());
  const auto& verts = batch_.vertices();
  stats_.uiVertices = static_cast<int>(verts.size());

  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.BindTexture(GL_TEXTURE_2D, atlasTexture_);
  int first = 0, rows = 0;
  // Only the rows changed since the last upload are sent, before any glyph is drawn. At one byte
  // per texel, row first begins first * kSize bytes into the pixels.
  if (atlas_.TakeDirtyRows(first, rows)) {
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, first, GlyphAtlas::kSize, rows, GL_RED, GL_UNSIGNED_BYTE,
                      atlas_.pixels().data() + static_cast<std::size_t>(first) * GlyphAtlas::kSize);
  }
  // Views can be due although the UI made no triangles, so they are drawn before leaving.
  if (verts.empty()) {
    for (const auto& [vertex, view] : splits_) ViewPass(*view);
    return;
  }

  const Program& p = *uiProgram_;
  // Sets up the whole UI state in one go, because it is needed again after each inset view:
  // ViewPass changes the viewport, program, depth, culling and vertex array.
  auto bindUi = [&] {
    gl_.Viewport(0, 0, width, height);
    gl_.Disable(GL_DEPTH_TEST);
    gl_.Disable(GL_CULL_FACE);
    gl_.Enable(GL_BLEND);
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl_.UseProgram(p.id);
    gl_.Uniform2f(p.uScreen, static_cast<float>(width), static_cast<float>(height));
    // The UI's sizes are based on a height of 720: at 1080 the scale is 1.5 and a corner radius of
    // 14 becomes 21 pixels.
    gl_.Uniform1f(p.uScale, static_cast<float>(height) / 720.0f);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, atlasTexture_);
    gl_.Uniform1i(p.uAtlas, 0);
    gl_.ActiveTexture(GL_TEXTURE2);
    gl_.BindTexture(GL_TEXTURE_2D, iconTexture_);
    gl_.Uniform1i(p.uIcons, 2);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindVertexArray(uiVao_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  };
  bindUi();
  const std::size_t bytes = verts.size() * sizeof(UiVertex);
  if (bytes > uiVboBytes_) {
    // Grow with headroom so a busier screen does not reallocate every frame.
    uiVboBytes_ = std::max(bytes * 2, static_cast<std::size_t>(64 * 1024));
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVboBytes_), nullptr, GL_DYNAMIC_DRAW);
  }
  gl_.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), verts.data());
  // Counts the vertices already drawn. With 120 vertices and two views both noted at 60, it draws
  // 0 to 60, then both views with nothing between them, then 60 to 120.
  std::size_t drawn = 0;
  for (const auto& [vertex, view] : splits_) {
    if (vertex > drawn) gl_.DrawArrays(GL_TRIANGLES, static_cast<GLint>(drawn), static_cast<GLsizei>(vertex - drawn));
    drawn = vertex;
    gl_.Disable(GL_BLEND);
    gl_.BindVertexArray(0);
    ViewPass(*view);
    bindUi();
  }
  // What follows the last view, or the whole batch when there are no views.
  if (verts.size() > drawn)
    gl_.DrawArrays(GL_TRIANGLES, static_cast<GLint>(drawn), static_cast<GLsizei>(verts.size() - drawn));
  gl_.Disable(GL_BLEND);
  gl_.BindVertexArray(0);
}

// Draws one frame into the window's framebuffer but does not present it. A minimised window with
// no width or height is skipped, which also keeps the aspect ratio from dividing by zero.
void GlRenderer::Render(Scene& scene, int width, int height, const std::vector<UiDrawItem>& ui,
                        std::uint64_t caretTextObject, bool caretVisible) {
  if (!ready_ || width <= 0 || height <= 0) return;
  stats_ = Stats{};
  atlas_.BeginFrame();
  // Runs even without a camera, since the plain background below takes its colour from sky_.
  Collect(scene);

  Camera* camera = Camera::main();
  if (camera) {
    const Transform& ct = camera->transform();
    const Vector3 eye = ct.position();
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const Matrix4 viewProj = ViewProjection(*camera, aspect);
    // All views go in before BuildBatches, which culls against the list as a whole; a view missing
    // here would lose the objects only it can see.
    frusta_.clear();
    frusta_.emplace_back(viewProj);
    for (View& view : views_) {
      // A rect without height gets aspect 1 instead of a division by zero; if it rounds to 0
      // pixels, ViewPass skips it.
      view.viewProj = ViewProjection(*view.camera, view.rect.height > 0.0f ? view.rect.width / view.rect.height : 1.0f);
      frusta_.emplace_back(view.viewProj);
    }
    // The map's square reaches a little behind the eye and mostly ahead, where the arena is.
    PlaceShadow(eye + ct.forward() * (shadowRadius_ * 0.65f));
    BuildBatches(eye);
    // Comes before the target is bound, because the pass ends with framebuffer 0 bound.
    ShadowPass();
    const bool multisampled = PrepareMultisample(width, height);
    samplesDrawn_ = multisampled ? std::min(kFineSamples, maxSamples_) : 0;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, multisampled ? msaaFbo_ : 0);
    gl_.Viewport(0, 0, width, height);
    // Depth alone: the sky then covers every pixel the meshes leave.
    gl_.Clear(GL_DEPTH_BUFFER_BIT);
    // The order carries meaning: the sky must follow the opaque meshes to fill only what they
    // left, and must precede the blended ones, which write no depth and would be painted over by
    // it.
    MeshPass(viewProj, eye, false);
    SkyPass(viewProj, eye);
    MeshPass(viewProj, eye, true);
    viewsReady_ = true;
    gl_.Viewport(0, 0, width, height);
    if (multisampled) {
      // Resolved into the window's picture, views included; the UI then draws there with its
      // own smooth edges.
      gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
      gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      // Averages the samples into single pixels. GL demands rectangles of equal size for such a
      // resolve. Depth is not copied; ViewPass clears the depth of its own rect.
      gl_.BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
  } else {
    samplesDrawn_ = 0;
    viewsReady_ = false;
    // Nothing to look through: the backdrop's colours alone behind the UI.
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_.Viewport(0, 0, width, height);
    gl_.ClearColor(sky_.top.r * 0.6f, sky_.top.g * 0.6f, sky_.top.b * 0.6f, 1.0f);
    gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  UiPass(width, height, ui, caretTextObject, caretVisible);
}

// The scene again, through the view's camera, into the view's rect alone (the batches and the
// shadow map of the main view serve it too).
void GlRenderer::ViewPass(const View& view) {
  // Draws into whatever framebuffer is bound; UiPass calls it with the window's own, after the
  // resolve. The rect is in pixels from the bottom left, as GL counts them, and is rounded to
  // whole ones.
  const int x = static_cast<int>(std::lround(view.rect.x)), y = static_cast<int>(std::lround(view.rect.y));
  const int w = static_cast<int>(std::lround(view.rect.width)), h = static_cast<int>(std::lround(view.rect.height));
  if (w <= 0 || h <= 0) return;
  const Vector3 eye = view.camera->transform().position();
  // The viewport does not limit glClear, only the scissor does; without it the depth clear would
  // reach past the view's rect.
  gl_.Enable(GL_SCISSOR_TEST);
  gl_.Scissor(x, y, w, h);
  gl_.Viewport(x, y, w, h);
  gl_.Clear(GL_DEPTH_BUFFER_BIT);
  MeshPass(view.viewProj, eye, false);
  SkyPass(view.viewProj, eye);
  MeshPass(view.viewProj, eye, true);
  gl_.Disable(GL_SCISSOR_TEST);
}

// Returns the back buffer as tightly packed RGB, top row first. It belongs after Render and before
// the buffers are swapped, since a swap may leave the back buffer undefined. The vector gets its
// full size even when the renderer is not ready.
void GlRenderer::ReadPixels(int width, int height, std::vector<std::uint8_t>& rgb) {
  rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  if (!ready_) return;
  gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl_.ReadBuffer(GL_BACK);
  // Three-byte pixels rarely end on a multiple of four: a row of 5 is 15 bytes, which GL would pad
  // to 16 by default and so run past the vector.
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl_.ReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  // GL's rows run bottom to top; images run top to bottom.
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  // Swaps rows from the outside in: at height 5, row 0 with 4 and 1 with 3, while row 2 stays.
  for (int y = 0; y < height / 2; ++y)
    std::swap_ranges(rgb.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride),
                     rgb.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y + 1) * stride),
                     rgb.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(height - 1 - y) * stride));
}

}  // namespace rb
