/*
 * Renders the icon one pixel at a time in a fixed 256-unit tile with y down, so the drawing is the
 * same at every size. For each pixel, distance-like values from the shape helpers become coverage,
 * and Over lays the colours from back to front: tile, floor shadow, burst, outlines, fighters.
 * Colours are multiplied by alpha while they build up and divided by it again when stored.
 */
#include "engine/desktop/IconPainter.h"

#include <algorithm>
#include <cmath>

namespace rb {

namespace {

struct Rgba {
  float r, g, b, a;
};

float Segment(float px, float py, float ax, float ay, float bx, float by) {
  const float pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
  const float h = std::clamp((pax * bax + pay * bay) / (bax * bax + bay * bay), 0.0f, 1.0f);
  return std::hypot(pax - bax * h, pay - bay * h);
}

float RoundBox(float px, float py, float cx, float cy, float half, float r) {
  const float qx = std::fabs(px - cx) - half + r, qy = std::fabs(py - cy) - half + r;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A star of `points` tips: distance-like value, negative inside.
float Star(float px, float py, float cx, float cy, float outer, float inner, int points) {
  const float dx = px - cx, dy = py - cy;
  const float a = std::atan2(dy, dx);
  const float sector = 2.0f * 3.14159265f / static_cast<float>(points);
  // The added 8 sectors keep the angle positive for fmod, which holds for up to 16 points. With 8
  // points a sector is 45 degrees: at angle 0 t is 1 and the edge lies at `outer`, at 22.5 degrees
  // t is 0 and it lies at `inner`.
  const float t = std::fabs(std::fmod(a + 8.0f * sector, sector) / sector - 0.5f) * 2.0f;  // 1 at tips
  return std::hypot(dx, dy) - (inner + (outer - inner) * t);
}

// src has straight colour, while dst holds colour already multiplied by its alpha, so dst must
// start at all zeros.
void Over(Rgba& dst, Rgba src, float coverage) {
  const float a = src.a * std::clamp(coverage, 0.0f, 1.0f);
  dst.r = src.r * a + dst.r * (1 - a);
  dst.g = src.g * a + dst.g * (1 - a);
  dst.b = src.b * a + dst.b * (1 - a);
  dst.a = a + dst.a * (1 - a);
}

// One fighter in units of a 256 tile; `dir` +1 faces right.
float Fighter(float x, float y, float cx, float dir) {
  float d = std::hypot(x - cx, y - 78) - 19;                                   // head
  d = std::min(d, Segment(x, y, cx, 108, cx - 4 * dir, 160) - 17);             // torso
  d = std::min(d, Segment(x, y, cx, 112, cx + 52 * dir, 104) - 9);             // punching arm
  d = std::min(d, std::hypot(x - (cx + 56 * dir), y - 104) - 14);              // fist
  d = std::min(d, Segment(x, y, cx - 2 * dir, 116, cx - 26 * dir, 140) - 8);   // guard arm
  d = std::min(d, Segment(x, y, cx - 4 * dir, 166, cx + 16 * dir, 212) - 10);  // front leg
  d = std::min(d, Segment(x, y, cx - 6 * dir, 166, cx - 32 * dir, 210) - 10);  // back leg
  return d;
}

}  // namespace

std::vector<std::uint8_t> IconPainter::Paint(int size) {
  // Smaller requests still produce a 16 by 16 image, so the result can hold more than size * size
  // pixels.
  size = std::max(size, 16);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  const float k = 256.0f / static_cast<float>(size);  // pixel to tile units
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      const float x = (static_cast<float>(px) + 0.5f) * k, y = (static_cast<float>(py) + 0.5f) * k;
      // Multiplying a tile distance by aa gives output pixels: at size 512, k is 0.5 and aa is 2,
      // so 0.5 - d * aa fades over one pixel.
      const float aa = 1.0f / k;  // one pixel of smoothing, in tile units
      Rgba c{0, 0, 0, 0};
      const float t = y / 256.0f;
      const float tile = RoundBox(x, y, 128, 128, 120, 44);
      Over(c, {0.17f + 0.10f * (1 - t), 0.18f + 0.05f * (1 - t), 0.45f - 0.2f * t, 1}, 0.5f - tile * aa);
      if (tile < 0) {
        const float floor = std::hypot((x - 128) / 96.0f, (y - 214) / 14.0f) - 1.0f;
        // The ellipse value has no unit; times its half height of 14 it is in tile units along the
        // vertical axis.
        Over(c, {0, 0, 0, 0.3f}, 0.5f - floor * 14.0f * aa);
        Over(c, {1.0f, 0.86f, 0.2f, 1}, 0.5f - Star(x, y, 128, 104, 36, 16, 8) * aa);
        Over(c, {1.0f, 1.0f, 0.85f, 1}, 0.5f - Star(x, y, 128, 104, 18, 8, 8) * aa);
        const float red = Fighter(x, y, 66, 1), blue = Fighter(x, y, 190, -1);
        // Both outlines go down before either fill, so no outline crosses the other fighter's body
        // where the fists meet.
        Over(c, {0.06f, 0.05f, 0.1f, 1}, 0.5f - (red - 3.5f) * aa);  // outlines
        Over(c, {0.06f, 0.05f, 0.1f, 1}, 0.5f - (blue - 3.5f) * aa);
        Over(c, {0.93f, 0.26f, 0.22f, 1}, 0.5f - red * aa);
        Over(c, {0.22f, 0.62f, 0.98f, 1}, 0.5f - blue * aa);
      }
      const std::size_t i =
          (static_cast<std::size_t>(py) * static_cast<std::size_t>(size) + static_cast<std::size_t>(px)) * 4;
      // Stored straight (not premultiplied), as PNG wants.
      const float a = c.a;
      auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
      out[i] = byte(a > 0 ? c.r / a : 0);
      out[i + 1] = byte(a > 0 ? c.g / a : 0);
      out[i + 2] = byte(a > 0 ? c.b / a : 0);
      out[i + 3] = byte(a);
    }
  return out;
}

}  // namespace rb
