/*
 * Paints every icon from formulas into one RGBA sheet and tells callers which cell a sprite name
 * stands for. The constructor shares the table positions out among a few threads; PaintCell turns
 * each pixel of a cell into a point of picture space, asks Paint for the ink there and stores it.
 * A position in kEntries is at once the case number in Paint, the cell in the grid and the index
 * Find returns, so the three must change together. Shapes are distances joined by Union and Cut,
 * and they become alpha only in Cover.
 */
#include "engine/desktop/IconAtlas.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <string>
#include <thread>

namespace rb {

namespace {

// Pictures are drawn as signed distances (negative inside) in a square from -1 to 1, y up.
struct P {
  float x, y;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator*(P a, float k) { return {a.x * k, a.y * k}; }
float Dot(P a, P b) { return a.x * b.x + a.y * b.y; }
float Length(P a) { return std::sqrt(Dot(a, a)); }
// With y up a positive angle turns the point counter-clockwise: (1, 0) by 90 gives (0, 1).
P Rotate(P p, float degrees) {
  const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

float Circle(P p, P c, float r) { return Length(p - c) - r; }
// `half` reaches to the outer edge, rounding included: r pulls the corner centres inward and is
// taken off again at the end, so r must not exceed either half side. The first term measures
// points outside, the second the depth inside, and at least one of them is zero.
float Box(P p, P c, P half, float r = 0.0f) {
  const P q{std::fabs(p.x - c.x) - half.x + r, std::fabs(p.y - c.y) - half.y + r};
  return Length({std::max(q.x, 0.0f), std::max(q.y, 0.0f)}) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
float Segment(P p, P a, P b, float halfWidth) {
  const P pa = p - a, ba = b - a;
  // h is how far from a to b the nearest point of the line lies, held to 0..1 so that both ends
  // come out round. a and b must differ, or this divides zero by zero.
  const float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
  return Length(pa - ba * h) - halfWidth;
}
// A simple polygon, any winding (the even-odd rule decides inside).
float Polygon(P p, std::initializer_list<P> points) {
  const P* v = points.begin();
  const std::size_t n = points.size();
  // d keeps the squared distance to the nearest edge so far, which leaves a single square root for
  // the end.
  float d = Dot(p - v[0], p - v[0]);
  float s = 1.0f;
  // j trails i and starts at the last point, so the closing edge is included without repeating the
  // first point in the list. Neighbouring points must differ, since each edge's squared length is
  // a divisor.
  for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    const P e = v[j] - v[i], w = p - v[i];
    const P b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
    d = std::min(d, Dot(b, b));
    // Counts the edges that a ray from p toward +x crosses, flipping the sign at each. c1 and c2
    // agree only when the edge spans p's height, and c3 tells on which side of p it passes. One
    // end is compared with >= and the other with <, so a vertex exactly at p's height is not
    // counted twice.
    const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}
// A stroke along a circle from angle a0 to a1 (degrees, counter-clockwise), round ends.
float Arc(P p, P c, float radius, float a0, float a1, float halfWidth) {
  const P d = p - c;
  // atan2 gives -180 to 180; the two loops below bring the angle into the full turn that starts at
  // a0, so an arc may run past 360. For the arc 120 to 400, a point at 30 degrees becomes 390 and
  // lies on the stroke.
  float a = std::atan2(d.y, d.x) * 180.0f / 3.14159265f;
  while (a < a0) a += 360.0f;
  while (a >= a0 + 360.0f) a -= 360.0f;
  if (a <= a1) return std::fabs(Length(d) - radius) - halfWidth;
  // Beyond the swept angles the nearest part of the stroke is one of its two end discs.
  auto end = [&](float deg) { return Length(p - (c + Rotate({radius, 0}, deg))) - halfWidth; };
  return std::min(end(a0), end(a1));
}
float Union(float a, float b) { return std::min(a, b); }
// Keeps the part of a that is outside b: inside b the distance b is negative, so -b is positive
// and wins.
float Cut(float a, float b) { return std::max(a, -b); }

// What a pixel of a picture is: its coverage and its grey (1 white).
struct Ink {
  // Straight alpha: grey is not multiplied by it.
  float alpha = 0.0f;
  float grey = 1.0f;
};

// Coverage of a shape whose distance is d, smoothed over one pixel of `px` units.
float Cover(float d, float px) { return std::clamp(0.5f - d / px, 0.0f, 1.0f); }

float Star(P p, float outer, float inner, P c = {0, 0}) {
  const P q = p - c;
  std::array<P, 10> v;
  // Corners run clockwise from the top in steps of 36 degrees, even ones on the outer radius and
  // odd ones on the inner, which puts one tip straight up.
  for (int i = 0; i < 10; ++i) v[i] = Rotate({0, i % 2 ? inner : outer}, -36.0f * static_cast<float>(i));
  return Polygon(q, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
}

float Speaker(P p) {
  // The box ends at x -0.34 and the cone starts at -0.42; the overlap keeps a faint seam from
  // showing between two smoothed edges.
  return Union(Box(p, {-0.5f, 0}, {0.16f, 0.2f}, 0.04f),
               Polygon(p, {{-0.42f, 0.2f}, {-0.08f, 0.52f}, {-0.08f, -0.52f}, {-0.42f, -0.2f}}));
}

// Each picture as a distance (one ink) or, for the shaded ones, its own Ink.
Ink Paint(int index, P p, float px) {
  // Far outside everything, so the first Union takes the other shape whole and an index without a
  // case comes out fully clear.
  float d = 1e9f;
  switch (index) {
    case 0: {  // Settings: a gear
      d = Circle(p, {0, 0}, 0.5f);
      // The sample point is turned back by k * 45 degrees instead of turning the tooth forward, so
      // one upright box serves for all eight teeth. Each tooth starts at y 0.44, inside the disc
      // of radius 0.5, so it joins without a gap.
      for (int k = 0; k < 8; ++k)
        d = Union(d, Box(Rotate(p, -45.0f * static_cast<float>(k)), {0, 0.6f}, {0.14f, 0.16f}, 0.04f));
      d = Cut(d, Circle(p, {0, 0}, 0.2f));
      break;
    }
    case 1:  // SoundOn: a speaker and two waves
      d = Union(Speaker(p), Arc(p, {-0.08f, 0}, 0.34f, -50, 50, 0.07f));
      d = Union(d, Arc(p, {-0.08f, 0}, 0.62f, -50, 50, 0.07f));
      break;
    case 2:  // SoundOff: a speaker and a cross
      d = Union(Speaker(p), Segment(p, {0.18f, 0.25f}, {0.68f, -0.25f}, 0.08f));
      d = Union(d, Segment(p, {0.18f, -0.25f}, {0.68f, 0.25f}, 0.08f));
      break;
    case 3: {  // Privacy: a padlock
      d = Box(p, {0, -0.25f}, {0.52f, 0.4f}, 0.1f);
      d = Union(d, Arc(p, {0, 0.2f}, 0.32f, 0, 180, 0.09f));
      // The straight legs go down to y 0, below the body's top edge at 0.15, so the shackle runs
      // into the body.
      d = Union(d, Segment(p, {-0.32f, 0.2f}, {-0.32f, 0.0f}, 0.09f));
      d = Union(d, Segment(p, {0.32f, 0.2f}, {0.32f, 0.0f}, 0.09f));
      // The keyhole is cut after the body is in place; cutting first and joining later could fill
      // it again.
      d = Cut(d, Union(Circle(p, {0, -0.16f}, 0.11f), Box(p, {0, -0.34f}, {0.045f, 0.16f})));
      break;
    }
    case 4:  // Star
      d = Star(p, 0.9f, 0.4f, {0, -0.04f});
      break;
    case 5:  // Shirt
      // The amount taken off the finished distance grows the outline by that much and rounds its
      // outer corners. Play does the same with 0.06.
      d = Polygon(p, {{-0.18f, 0.72f},
                      {0.0f, 0.5f},
                      {0.18f, 0.72f},
                      {0.4f, 0.72f},
                      {0.88f, 0.36f},
                      {0.66f, 0.02f},
                      {0.46f, 0.14f},
                      {0.46f, -0.76f},
                      {-0.46f, -0.76f},
                      {-0.46f, 0.14f},
                      {-0.66f, 0.02f},
                      {-0.88f, 0.36f},
                      {-0.4f, 0.72f}}) -
          0.03f;
      break;
    case 6: {  // Hair: a bob cut framing a face, the fringe swept to one side
      const float hair = Box(p, {0, 0.02f}, {0.64f, 0.7f}, 0.5f);
      const float face = Circle(p, {0, -0.16f}, 0.42f);
      const float fringe = p.y - (0.02f - 0.35f * p.x);  // above this line the face is covered
      const float opening = std::max(face, fringe);
      const float shoulders = Box(p, {0, -0.86f}, {0.7f, 0.14f}, 0.12f);
      // The hole in the hair is 0.05 larger than the opening, which leaves a thin clear line
      // between the hair and the face.
      const float ink = Union(Cut(hair, opening - 0.05f), shoulders);
      // The face shows at half alpha, so it stays distinct from the hair under a single tint. At
      // (0, -0.2) the fringe value is -0.22 and the face value -0.38, so opening is -0.22 and the
      // alpha is 0.5.
      return {std::max(Cover(ink, px), 0.5f * Cover(opening, px)), 1.0f};
    }
    case 7:  // Video: a film camera
      d = Union(Box(p, {-0.22f, 0}, {0.5f, 0.38f}, 0.1f), Polygon(p, {{0.2f, 0.0f}, {0.86f, 0.36f}, {0.86f, -0.36f}}));
      d = Cut(d, Polygon(p, {{-0.38f, 0.18f}, {-0.38f, -0.18f}, {-0.06f, 0.0f}}));
      break;
    case 8:  // Play
      d = Polygon(p, {{-0.36f, 0.56f}, {-0.36f, -0.56f}, {0.6f, 0.0f}}) - 0.06f;
      break;
    case 9:  // Health: a heart
      d = Union(Circle(p, {-0.3f, 0.22f}, 0.38f), Circle(p, {0.3f, 0.22f}, 0.38f));
      d = Union(d, Polygon(p, {{-0.66f, 0.08f}, {0.66f, 0.08f}, {0.0f, -0.72f}}));
      break;
    case 10:  // Damage: a lightning bolt
      d = Polygon(
          p, {{0.2f, 0.88f}, {-0.52f, -0.08f}, {-0.06f, -0.08f}, {-0.22f, -0.88f}, {0.52f, 0.12f}, {0.06f, 0.12f}});
      break;
    case 11: {  // Earning: a stack of coins and an arrow up
      // Corner radius equals half the height, giving fully round ends. The coins are 0.24 high and
      // 0.30 apart, so a gap of 0.06 separates them.
      for (float y : {-0.66f, -0.36f, -0.06f}) d = Union(d, Box(p, {-0.22f, y}, {0.48f, 0.12f}, 0.12f));
      d = Union(d, Polygon(p, {{0.3f, 0.42f}, {0.9f, 0.42f}, {0.6f, 0.86f}}));
      d = Union(d, Box(p, {0.6f, 0.06f}, {0.13f, 0.38f}));
      break;
    }
    case 12:  // ArrowDown
      d = Union(Box(p, {0, 0.3f}, {0.2f, 0.46f}, 0.04f), Polygon(p, {{-0.62f, 0.0f}, {0.62f, 0.0f}, {0.0f, -0.78f}}));
      break;
    case 13:  // Pause
      d = Union(Box(p, {-0.28f, 0}, {0.16f, 0.6f}, 0.06f), Box(p, {0.28f, 0}, {0.16f, 0.6f}, 0.06f));
      break;
    case 14: {  // Replay: an arrow going round anticlockwise, its head at the top right
      // The end angle is 400 rather than 40 because Arc expects a1 above a0: the stroke sweeps 280
      // degrees through the left, bottom and right.
      d = Arc(p, {0, 0}, 0.54f, 120, 400, 0.1f);
      const P end = Rotate({0.54f, 0}, 40);
      const P ahead = Rotate({0, 1}, 40);  // the anticlockwise tangent there
      const P across = Rotate({1, 0}, 40);
      // The head's base straddles the stroke's end along the radius, and its tip points along the
      // direction of travel.
      d = Union(d, Polygon(p, {end + across * 0.26f, end - across * 0.26f, end + ahead * 0.34f}));
      break;
    }
    case 15:  // Close
      d = Union(Segment(p, {-0.5f, -0.5f}, {0.5f, 0.5f}, 0.13f), Segment(p, {-0.5f, 0.5f}, {0.5f, -0.5f}, 0.13f));
      break;
    case 16: {  // Coin: rim, face and a star struck into it, lit from the top left
      const float coin = Circle(p, {0, 0}, 0.92f);
      const float r = Length(p);
      // Three bands by radius: the face up to 0.74, a darker ring up to 0.86 and the darkest rim
      // beyond.
      float grey = r > 0.74f ? 0.78f : 0.97f;
      if (r > 0.86f) grey = 0.62f;
      grey = std::max(grey - 0.25f * Cover(Star(p, 0.5f, 0.22f), px), 0.0f);
      // (-0.6, 0.8) has length 1, so the dot product is how far p lies toward the light, and the
      // factor stays within 0.88 to 1.12. On the face 0.97 can rise above 1, which is why the
      // return limits it.
      grey *= 1.0f + 0.12f * std::clamp(Dot(p, P{-0.6f, 0.8f}), -1.0f, 1.0f);
      return {Cover(coin, px), std::min(grey, 1.0f)};
    }
    case 17: {  // JoystickHandle: a lit ball
      const float ball = Circle(p, {0, 0}, 0.9f);
      // Brightness is 1 at the highlight (-0.3, 0.35) and falls evenly to 0.65 at a distance of
      // 1.2 or more.
      const float light = 1.0f - 0.35f * std::clamp(Length(p - P{-0.3f, 0.35f}) / 1.2f, 0.0f, 1.0f);
      return {Cover(ball, px), light};
    }
    // The pose fight's weapons, each drawn upright in q and leaning to the top right.
    case 18: {  // Knife
      // Turning the sample counter-clockwise turns the picture clockwise, so what is upright in q
      // leans right in the cell.
      const P q = Rotate(p, 40);
      d = Polygon(q, {{-0.18f, -0.1f}, {0.18f, -0.1f}, {0.16f, 0.46f}, {0.0f, 0.82f}, {-0.17f, 0.42f}});
      d = Union(d, Box(q, {0, -0.18f}, {0.32f, 0.08f}, 0.03f));
      d = Union(d, Box(q, {0, -0.5f}, {0.12f, 0.28f}, 0.06f));
      break;
    }
    case 19: {  // Bat
      const P q = Rotate(p, 40);
      d = Union(Segment(q, {0, -0.68f}, {0, -0.1f}, 0.09f), Segment(q, {0, -0.1f}, {0, 0.6f}, 0.21f));
      d = Union(d, Box(q, {0, -0.76f}, {0.15f, 0.06f}, 0.03f));
      break;
    }
    case 20: {  // Axe
      const P q = Rotate(p, 35);
      d = Box(q, {0, -0.08f}, {0.06f, 0.8f}, 0.03f);
      // The blade begins at x 0.04, inside the handle's half width of 0.06, so the two join.
      d = Union(d, Polygon(q, {{0.04f, 0.62f}, {0.56f, 0.82f}, {0.56f, 0.1f}, {0.04f, 0.32f}}));
      break;
    }
    case 21: {  // Hammer
      const P q = Rotate(p, 35);
      d = Union(Box(q, {0, -0.15f}, {0.08f, 0.72f}, 0.03f), Box(q, {0, 0.48f}, {0.42f, 0.22f}, 0.06f));
      break;
    }
    case 22: {  // Sword
      const P q = Rotate(p, 40);
      d = Polygon(q, {{-0.13f, -0.3f}, {0.13f, -0.3f}, {0.13f, 0.6f}, {0.0f, 0.84f}, {-0.13f, 0.6f}});
      d = Union(d, Box(q, {0, -0.36f}, {0.36f, 0.08f}, 0.03f));
      d = Union(d, Box(q, {0, -0.56f}, {0.08f, 0.16f}));
      d = Union(d, Circle(q, {0, -0.76f}, 0.11f));
      break;
    }
    case 23: {  // Spear
      const P q = Rotate(p, 40);
      // A thick shaft with a binding below a broad head: a bare line would vanish when small.
      d = Union(Box(q, {0, -0.22f}, {0.12f, 0.66f}, 0.05f),
                Polygon(q, {{-0.36f, 0.28f}, {0.0f, 0.92f}, {0.36f, 0.28f}, {0.0f, 0.4f}}));
      d = Union(d, Box(q, {0, 0.24f}, {0.2f, 0.08f}, 0.03f));
      break;
    }
    default:
      break;
  }
  return {Cover(d, px), 1.0f};
}

struct Entry {
  std::string_view name;
  IconAtlas::Look look;
};
// In cell order.
constexpr std::array<Entry, 24> kEntries = {{{"Settings", IconAtlas::Look::Face},
                                             {"SoundOn", IconAtlas::Look::Face},
                                             {"SoundOff", IconAtlas::Look::Face},
                                             {"Privacy", IconAtlas::Look::Face},
                                             {"Star", IconAtlas::Look::Face},
                                             {"Shirt", IconAtlas::Look::Face},
                                             {"Hair", IconAtlas::Look::Face},
                                             {"Video", IconAtlas::Look::Face},
                                             {"Play", IconAtlas::Look::Face},
                                             {"Health", IconAtlas::Look::Face},
                                             {"Damage", IconAtlas::Look::Face},
                                             {"Earning", IconAtlas::Look::Face},
                                             {"ArrowDown", IconAtlas::Look::Picture},
                                             {"Pause", IconAtlas::Look::Face},
                                             {"Replay", IconAtlas::Look::Face},
                                             {"Close", IconAtlas::Look::Face},
                                             {"Coin", IconAtlas::Look::Picture},
                                             {"JoystickHandle", IconAtlas::Look::Picture},
                                             {"Knife", IconAtlas::Look::Face},
                                             {"Bat", IconAtlas::Look::Face},
                                             {"Axe", IconAtlas::Look::Face},
                                             {"Hammer", IconAtlas::Look::Face},
                                             {"Sword", IconAtlas::Look::Face},
                                             {"Spear", IconAtlas::Look::Face}}};
// 24 names fill the 8 by 3 grid exactly; another picture needs another row first.
static_assert(kEntries.size() <= static_cast<std::size_t>(IconAtlas::kColumns * IconAtlas::kRows));

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // tolower is only defined for values of unsigned char and EOF, so the casts matter where char is
  // signed and a name holds bytes above 127.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

IconAtlas::IconAtlas() : pixels_(static_cast<std::size_t>(kWidth) * kHeight * 4, 0) {
  // Pictures fill the middle of their cell, leaving a margin that keeps neighbours apart in the
  // smaller mipmap levels.
  constexpr float kInner = 0.86f;
  // A cell of 128 pixels gives 2 / 110.08, about 0.018. PaintCell's samples are this far apart, so
  // Cover smooths across exactly one pixel.
  const float px = 2.0f / (static_cast<float>(kCell) * kInner);  // one pixel in picture units
  // The pictures are painted side by side on a few threads: painting is the start-up's cost.
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    // The atomic counter gives each position to one worker only, and cells share no bytes, so
    // painting needs no lock.
    for (std::size_t index = next++; index < kEntries.size(); index = next++) PaintCell(index, kInner, px);
  };
  // hardware_concurrency may return 0 when the count is unknown; the lower bound then leaves this
  // thread to paint alone.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 6u);
  std::vector<std::thread> pool;
  // Starts at 1 because the constructing thread is a worker too.
  for (unsigned i = 1; i < threads; ++i) pool.emplace_back(worker);
  worker();
  // The workers use `next` and other locals by reference, so they must end before the constructor
  // returns; after this the pixels are complete.
  for (std::thread& t : pool) t.join();
}

void IconAtlas::PaintCell(std::size_t index, float inner, float px) {
  const int cx = static_cast<int>(index) % kColumns, cy = static_cast<int>(index) / kColumns;
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x) {
      // Samples the pixel's centre and flips y, since rows go down while pictures have y up.
      // Dividing by `inner` lets the cell reach past the picture square, to about 1.16, which
      // forms a margin of about 9 pixels.
      const P p{((static_cast<float>(x) + 0.5f) / kCell * 2.0f - 1.0f) / inner,
                (1.0f - (static_cast<float>(y) + 0.5f) / kCell * 2.0f) / inner};
      const Ink ink = Paint(static_cast<int>(index), p, px);
      // Cell 10 is column 2, row 1, so its first pixel is (128 * 1024 + 256) * 4 = 525312.
      const std::size_t at =
          (static_cast<std::size_t>(cy * kCell + y) * kWidth + static_cast<std::size_t>(cx * kCell + x)) * 4;
      const auto grey = static_cast<std::uint8_t>(std::lround(std::clamp(ink.grey, 0.0f, 1.0f) * 255.0f));
      // Grey is stored even where alpha is 0, so filtering across an edge does not blend in black.
      pixels_[at] = pixels_[at + 1] = pixels_[at + 2] = grey;
      // Alpha is not limited here: Paint has to return it within 0 to 1, as Cover does.
      pixels_[at + 3] = static_cast<std::uint8_t>(std::lround(ink.alpha * 255.0f));
    }
}

std::vector<std::uint8_t> IconAtlas::HalfSize(const std::vector<std::uint8_t>& rgba, int width, int height) {
  // Sizes round down but stay at least 1, so a long thin image can still be halved along its other
  // side.
  const int w = std::max(1, width / 2), h = std::max(1, height / 2);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Colours weighted by their alpha, so clear pixels lend no colour to an edge.
      float c[3] = {0, 0, 0}, a = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          // Only matters for a side of 1 pixel, where the second sample would fall outside and the
          // first is read again.
          const int sx = std::min(x * 2 + dx, width - 1), sy = std::min(y * 2 + dy, height - 1);
          const std::uint8_t* p =
              &rgba[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(sx)) *
                    4];
          const float pa = p[3] / 255.0f;
          for (int k = 0; k < 3; ++k) c[k] += p[k] * pa;
          a += pa;
        }
      std::uint8_t* o =
          &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
      // With two opaque white pixels and two clear black ones, a is 2: the colour stays 255 and
      // alpha becomes 128. A fully clear block has no colour to average and turns white, which
      // also avoids dividing by zero.
      for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(a > 0 ? std::lround(c[k] / a) : 255);
      o[3] = static_cast<std::uint8_t>(std::lround(a / 4.0f * 255.0f));
    }
  return out;
}

std::optional<IconAtlas::Icon> IconAtlas::Find(std::string_view sprite) {
  Look forced = Look::Face;
  bool force = false;
  constexpr std::string_view kSuffix = "Icon";
  // The name must be longer than the suffix, so "Icon" alone is not cut down to nothing.
  // "StarIcon" becomes "Star" with the bare look, whatever look the table gives that name.
  if (sprite.size() > kSuffix.size() && SameName(sprite.substr(sprite.size() - kSuffix.size()), kSuffix)) {
    sprite.remove_suffix(kSuffix.size());
    forced = Look::Picture;
    force = true;
  }
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    if (!SameName(sprite, kEntries[i].name)) continue;
    Icon icon;
    icon.index = static_cast<int>(i);
    icon.look = force ? forced : kEntries[i].look;
    const int cx = icon.index % kColumns, cy = icon.index / kColumns;
    // Cell 10 gets u 0.25 to 0.375 and v 1/3 to 2/3. The rect covers the whole cell, the clear
    // margin included.
    icon.u0 = static_cast<float>(cx * kCell) / kWidth;
    icon.u1 = static_cast<float>((cx + 1) * kCell) / kWidth;
    icon.v0 = static_cast<float>(cy * kCell) / kHeight;
    icon.v1 = static_cast<float>((cy + 1) * kCell) / kHeight;
    return icon;
  }
  return std::nullopt;
}

// Names come in cell order, so a position in the result equals Icon::index. The views point at
// string literals and stay valid for the whole run.
std::vector<std::string_view> IconAtlas::Names() {
  std::vector<std::string_view> out;
  for (const Entry& e : kEntries) out.push_back(e.name);
  return out;
}

// x and y must be within 0 to kCell - 1 and index within the grid: an x of 128 would already read
// the next cell.
float IconAtlas::AlphaAt(int index, int x, int y) const {
  const int cx = index % kColumns, cy = index / kColumns;
  const std::size_t at =
      (static_cast<std::size_t>(cy * kCell + y) * kWidth + static_cast<std::size_t>(cx * kCell + x)) * 4;
  return static_cast<float>(pixels_[at + 3]) / 255.0f;
}

}  // namespace rb
