// Clips and their curves: key storage, automatic tangents and sampling.
#include <algorithm>
#include <cmath>

#include "platform/Animator.h"

namespace rb {

namespace {

// Average of the neighbouring secants, limited so that the Hermite segment stays between its
// keys (the Fritsch-Carlson bound): a curve through a peak flattens there instead of
// overshooting it.
float AutoTangent(float slopeIn, float slopeOut) {
  // Slopes of opposite sign mean a peak or a dip, and a zero slope means a flat neighbour; both
  // get a level tangent.
  if (slopeIn * slopeOut <= 0.0f) return 0.0f;
  const float m = 0.5f * (slopeIn + slopeOut);
  // Slopes 1 and 10 average 5.5, but the limit is 3 * 1, so the tangent becomes 3.
  const float limit = 3.0f * std::min(std::fabs(slopeIn), std::fabs(slopeOut));
  return std::copysign(std::min(std::fabs(m), limit), m);
}

// Sampling relies on ascending times. The sort is stable so that two keys at one time keep the
// caller's order: between other keys such a pair acts as a step, with the later one taking over at
// that instant.
template <class T>
void SortByTime(std::vector<Keyframe<T>>& keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const Keyframe<T>& a, const Keyframe<T>& b) { return a.time < b.time; });
}

}  // namespace

AnimationClip::AnimationClip(std::string name, float length, bool loop)
    : name_(std::move(name)), length_(std::max(0.0f, length)), loop_(loop) {}

// Starts a curve with no keys; the caller fills times and values, then calls FinishCurve. Use the
// reference before adding another curve, since growing curves_ may move its elements.
AnimationClip::Curve& AnimationClip::AddCurve(std::string path, std::string property, ClipChannel channel,
                                              CurveInterpolation interpolation, int components) {
  Curve& c = curves_.emplace_back();
  c.path = std::move(path);
  c.property = std::move(property);
  c.channel = channel;
  c.interpolation = interpolation;
  c.components = components;
  return c;
}

AnimationClip& AnimationClip::AddLocalPosition(std::string path, std::vector<Vector3Key> keys,
                                               CurveInterpolation interpolation) {
  SortByTime(keys);
  Curve& c = AddCurve(std::move(path), {}, ClipChannel::LocalPosition, interpolation, 3);
  for (const auto& k : keys) {
    // Values are stored flat: the components of key i start at i * components, which is the layout
    // FinishCurve and SampleCurve index by.
    c.times.push_back(k.time);
    c.values.insert(c.values.end(), {k.value.x, k.value.y, k.value.z});
  }
  FinishCurve(c);
  return *this;
}

AnimationClip& AnimationClip::AddLocalScale(std::string path, std::vector<Vector3Key> keys,
                                            CurveInterpolation interpolation) {
  SortByTime(keys);
  Curve& c = AddCurve(std::move(path), {}, ClipChannel::LocalScale, interpolation, 3);
  for (const auto& k : keys) {
    c.times.push_back(k.time);
    c.values.insert(c.values.end(), {k.value.x, k.value.y, k.value.z});
  }
  FinishCurve(c);
  return *this;
}

AnimationClip& AnimationClip::AddLocalRotation(std::string path, std::vector<QuaternionKey> keys,
                                               CurveInterpolation interpolation) {
  SortByTime(keys);
  Curve& c = AddCurve(std::move(path), {}, ClipChannel::LocalRotation, interpolation, 4);
  Quaternion previous = Quaternion::Identity();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Quaternion q = keys[i].value.Normalized();
    // q and -q are the same rotation; keep neighbours in one hemisphere so that the
    // component-wise curve takes the short way round.
    if (i > 0 && Quaternion::Dot(previous, q) < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
    // Stores the key after any sign flip, so the choice carries down the chain. For keys a, -a, -a
    // the second becomes a, and the third is then compared with a and flipped too.
    previous = q;
    c.times.push_back(keys[i].time);
    c.values.insert(c.values.end(), {q.x, q.y, q.z, q.w});
  }
  FinishCurve(c);
  return *this;
}

// Angles become quaternions before any interpolation, so whole turns are lost: keys at 0 and 360
// degrees are the same rotation and produce no motion. A full spin needs keys less than 180
// degrees apart, such as 0, 120, 240, 360. Sorting is left to AddLocalRotation.
AnimationClip& AnimationClip::AddLocalEulerAngles(std::string path, std::vector<Vector3Key> keys,
                                                  CurveInterpolation interpolation) {
  std::vector<QuaternionKey> rotations;
  rotations.reserve(keys.size());
  for (const auto& k : keys) rotations.push_back({k.time, Quaternion::Euler(k.value)});
  return AddLocalRotation(std::move(path), std::move(rotations), interpolation);
}

AnimationClip& AnimationClip::AddFloat(std::string path, std::string property, std::vector<FloatKey> keys,
                                       CurveInterpolation interpolation) {
  SortByTime(keys);
  Curve& c = AddCurve(std::move(path), std::move(property), ClipChannel::Float, interpolation, 1);
  for (const auto& k : keys) {
    c.times.push_back(k.time);
    c.values.push_back(k.value);
  }
  FinishCurve(c);
  return *this;
}

AnimationClip& AnimationClip::AddEvent(AnimationEvent event) {
  // Keeps events_ ordered by time; an event with the same time as an earlier one goes after it, so
  // ties stay in the order they were added.
  auto at = std::upper_bound(events_.begin(), events_.end(), event.time,
                             [](float t, const AnimationEvent& e) { return t < e.time; });
  events_.insert(at, std::move(event));
  return *this;
}

// Must run once all keys of the curve are in place, as it sizes the tangents to match the values.
// Outside the loop seam case the first and last keys keep a zero tangent, so a smooth curve eases
// out of its first key and into its last.
void AnimationClip::FinishCurve(Curve& c) {
  const std::size_t n = c.times.size();
  const auto nc = static_cast<std::size_t>(c.components);
  c.tangents.assign(n * nc, 0.0f);
  if (c.interpolation != CurveInterpolation::Smooth || n < 2) return;
  auto slope = [&](std::size_t a, std::size_t b, std::size_t k, float dtShift = 0.0f) {
    const float dt = c.times[b] - c.times[a] + dtShift;
    // Keys at the same time give slope 0 instead of a division by zero, and AutoTangent then
    // levels the curve there.
    return dt > 0.0f ? (c.values[b * nc + k] - c.values[a * nc + k]) / dt : 0.0f;
  };
  for (std::size_t i = 1; i + 1 < n; ++i)
    for (std::size_t k = 0; k < nc; ++k) c.tangents[i * nc + k] = AutoTangent(slope(i - 1, i, k), slope(i, i + 1, k));
  // A loop whose keys span the whole clip: the first and last keys are one moment, so both get
  // the tangent across the seam.
  const bool seam = loop_ && n >= 3 && std::fabs(c.times.front()) < 1e-4f && std::fabs(c.times.back() - length_) < 1e-4f;
  if (seam) {
    for (std::size_t k = 0; k < nc; ++k) {
      // The last segment acts as the incoming slope and the first as the outgoing one: slopes 2
      // and 4 give both end keys a tangent of 3.
      const float m = AutoTangent(slope(n - 2, n - 1, k), slope(0, 1, k));
      c.tangents[k] = m;
      c.tangents[(n - 1) * nc + k] = m;
    }
  }
}

// The property name counts only for Float curves. If several curves match, the first one added
// wins; the -1 for no match can be passed to the Sample methods, which answer with their default.
int AnimationClip::FindCurve(std::string_view path, ClipChannel channel, std::string_view property) const {
  for (std::size_t i = 0; i < curves_.size(); ++i) {
    const Curve& c = curves_[i];
    if (c.channel == channel && c.path == path && (channel != ClipChannel::Float || c.property == property))
      return static_cast<int>(i);
  }
  return -1;
}

float AnimationClip::WrapTime(double seconds) const {
  if (length_ <= 0.0f) return 0.0f;
  if (loop_) {
    // The remainder is taken in double so that a long running time keeps its precision. It has the
    // sign of the input, hence the shift below: with length 2, -0.5 becomes 1.5. A time of exactly
    // 2 wraps to 0.
    double t = std::fmod(seconds, static_cast<double>(length_));
    if (t < 0.0) t += length_;
    return static_cast<float>(t);
  }
  return static_cast<float>(std::clamp(seconds, 0.0, static_cast<double>(length_)));
}

// Writes c.components floats to out. A curve without keys leaves out untouched, so callers fill it
// with their default first. Times before the first key or after the last hold that key's value.
void AnimationClip::SampleCurve(const Curve& c, float t, float* out) {
  const std::size_t n = c.times.size();
  const auto nc = static_cast<std::size_t>(c.components);
  if (n == 0) return;
  if (n == 1 || t <= c.times.front()) {
    std::copy_n(c.values.begin(), nc, out);
    return;
  }
  if (t >= c.times.back()) {
    std::copy_n(c.values.begin() + static_cast<std::ptrdiff_t>((n - 1) * nc), nc, out);
    return;
  }
  // Finds the last key at or before t. With times 0, 1, 2 and t = 1, upper_bound points at index
  // 2, so i is 1 and s is 0. The early returns above guarantee that key i + 1 exists.
  const std::size_t i =
      static_cast<std::size_t>(std::upper_bound(c.times.begin(), c.times.end(), t) - c.times.begin()) - 1;
  const float* a = &c.values[i * nc];
  const float* b = &c.values[(i + 1) * nc];
  const float dt = c.times[i + 1] - c.times[i];
  const float s = dt > 0.0f ? (t - c.times[i]) / dt : 1.0f;
  switch (c.interpolation) {
    case CurveInterpolation::Constant:
      std::copy_n(a, nc, out);
      return;
    case CurveInterpolation::Linear:
      if (c.channel == ClipChannel::LocalRotation) {
        // Slerp keeps the result at unit length and turns at an even rate, which a component-wise
        // blend would not.
        Quaternion q = Quaternion::SlerpUnclamped({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, s);
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
      } else {
        for (std::size_t k = 0; k < nc; ++k) out[k] = a[k] + (b[k] - a[k]) * s;
      }
      return;
    case CurveInterpolation::Smooth: {
      const float s2 = s * s, s3 = s2 * s;
      // Cubic Hermite weights. At s = 0.5 they are 0.5, 0.125, 0.5 and -0.125, so values 0 and 10
      // with level tangents give 5.
      const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
      const float* ma = &c.tangents[i * nc];
      const float* mb = &c.tangents[(i + 1) * nc];
      // Tangents are in value per second; multiplying by dt converts them to the segment's own 0
      // to 1 range.
      for (std::size_t k = 0; k < nc; ++k) out[k] = h00 * a[k] + h10 * dt * ma[k] + h01 * b[k] + h11 * dt * mb[k];
      if (c.channel == ClipChannel::LocalRotation) {
        // Blending the four components separately drifts off unit length, so the result is brought
        // back to a rotation.
        Quaternion q = Quaternion{out[0], out[1], out[2], out[3]}.Normalized();
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
      }
      return;
    }
  }
}

Vector3 AnimationClip::SampleVector3(int curveIndex, double seconds) const {
  if (curveIndex < 0 || curveIndex >= static_cast<int>(curves_.size())) return {};
  const Curve& c = curves_[static_cast<std::size_t>(curveIndex)];
  // Position and scale curves both pass, since only the component count is checked; any other
  // curve gives zero.
  if (c.components != 3) return {};
  float v[3] = {0, 0, 0};
  SampleCurve(c, WrapTime(seconds), v);
  return {v[0], v[1], v[2]};
}

Quaternion AnimationClip::SampleRotation(int curveIndex, double seconds) const {
  if (curveIndex < 0 || curveIndex >= static_cast<int>(curves_.size())) return Quaternion::Identity();
  const Curve& c = curves_[static_cast<std::size_t>(curveIndex)];
  if (c.components != 4) return Quaternion::Identity();
  // Starts as the identity, which is what a curve without keys returns.
  float v[4] = {0, 0, 0, 1};
  SampleCurve(c, WrapTime(seconds), v);
  return {v[0], v[1], v[2], v[3]};
}

float AnimationClip::SampleFloat(int curveIndex, double seconds) const {
  if (curveIndex < 0 || curveIndex >= static_cast<int>(curves_.size())) return 0.0f;
  const Curve& c = curves_[static_cast<std::size_t>(curveIndex)];
  if (c.components != 1) return 0.0f;
  float v = 0.0f;
  SampleCurve(c, WrapTime(seconds), &v);
  return v;
}

}  // namespace rb
