/*
 * Computes one spark of a burst directly from the burst's age, with no simulation state kept
 * between calls. The randomness is a hash of the burst, its play count, the spark's index and a
 * salt: 0 for life, 1 and 2 for direction, 3 for speed. Reusing a salt would tie two of these
 * properties together, and changing the seed within a play would make sparks jump.
 */
#include "engine/desktop/Sparks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rb {

namespace {

// A well-mixed 32-bit hash (the finaliser of MurmurHash3) turned into [0, 1).
float Unit(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  // The top 24 bits fit a float exactly, so the largest result is 1 - 2^-24 and never rounds up to
  // 1.
  return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

bool Sparks::At(const ParticleBurst& burst, int index, Spark& out) {
  if (!burst.playing() || index >= burst.count || index < -1) return false;
  const float age = static_cast<float>(burst.age());
  if (index == -1) {
    // The flash lasts a third of the lifetime, growing from 60% to full size while its alpha fades
    // to zero.
    const float flashLife = burst.lifetime / 3.0f;
    if (burst.flashSize <= 0.0f || flashLife <= 0.0f || age > flashLife) return false;
    const float t = age / flashLife;
    out.position = burst.origin;
    out.size = burst.flashSize * (0.6f + 0.4f * t);
    out.color = burst.flashColor;
    out.color.a *= 1.0f - t;
    return true;
  }
  const auto seed = static_cast<std::uint32_t>(burst.gameObject().instanceId() * 2654435761u) ^ burst.plays;
  const auto i = static_cast<std::uint32_t>(index);
  // A lifetime of 1.5 gives lives between 0.9 and 1.5.
  const float life = burst.lifetime * (0.6f + 0.4f * Unit(seed, i, 0));
  if (age > life || life <= 0.0f) return false;
  const float t = age / life;

  // A direction in the cone: the cosine of its angle to the axis uniform, so the cone fills evenly.
  Vector3 axis = burst.axis.SqrMagnitude() > 1e-8f ? burst.axis.Normalized() : Vector3::Up();
  const float cosSpread = std::cos(Mathf::Clamp(burst.spreadDegrees, 0.0f, 180.0f) * Mathf::Deg2Rad);
  // At a spread of 60 degrees cosSpread is 0.5, and a draw of 0.5 gives 0.75, about 41 degrees off
  // the axis.
  const float cosTheta = 1.0f - Unit(seed, i, 1) * (1.0f - cosSpread);
  const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  const float phi = Unit(seed, i, 2) * 2.0f * Mathf::PI;
  // A helper nearly parallel to the axis would make the cross product vanish, so steep axes use
  // Right instead.
  const Vector3 helper = std::fabs(axis.y) < 0.9f ? Vector3::Up() : Vector3::Right();
  const Vector3 u = Vector3::Cross(axis, helper).Normalized();
  const Vector3 v = Vector3::Cross(axis, u);
  const Vector3 dir = axis * cosTheta + (u * std::cos(phi) + v * std::sin(phi)) * sinTheta;
  const float speed = burst.speedMin + (burst.speedMax - burst.speedMin) * Unit(seed, i, 3);

  // Velocity decays as e^(-drag t): the distance flown is its integral.
  const float travelled = burst.drag > 1e-4f ? (1.0f - std::exp(-burst.drag * age)) / burst.drag : age;
  // Drag slows only the launch speed; the fall is plain 0.5 g t^2. With almost no drag the
  // distance formula would divide by nearly zero, hence the switch to age.
  out.position = burst.origin + dir * (speed * travelled) + Vector3::Down() * (0.5f * burst.gravity * age * age);
  out.size = burst.sizeStart + (burst.sizeEnd - burst.sizeStart) * t;
  out.color = Lerp(burst.colorStart, burst.colorEnd, t);
  // A living spark that has no size or is fully transparent also counts as not there, although
  // `out` has been filled.
  return out.size > 0.0f && out.color.a > 0.0f;
}

}  // namespace rb
