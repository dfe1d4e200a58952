// Bindings resolved against the animator's hierarchy; poses read from and written to it.
#include <algorithm>
#include <cmath>

#include "engine/anim/AnimatorImpl.h"

namespace rb {

// Connects the compiled bindings to live objects and moves values between them and flat pose
// buffers. Resolve finds each binding's target by path and uses ReadValue to capture its value as
// the default, which sampling later starts from; Write pushes a finished pose back. Binding i owns
// the kPoseStride floats starting at i * kPoseStride in every buffer, so the order of bindings
// must not change while the buffers are in use. Resolve has to run before the first Write, and
// Advance sees to that through the bound flag.
void Animator::Impl::ReadValue(const Binding& b, float* out) {
  switch (b.channel) {
    case ClipChannel::LocalPosition:
    case ClipChannel::LocalScale: {
      // Without a transform the result is a neutral value: zero position or unit scale.
      Vector3 v = b.channel == ClipChannel::LocalPosition ? Vector3{} : Vector3::One();
      if (Transform* t = b.transform.get())
        v = b.channel == ClipChannel::LocalPosition ? t->localPosition() : t->localScale();
      out[0] = v.x, out[1] = v.y, out[2] = v.z;
      return;
    }
    case ClipChannel::LocalRotation: {
      Quaternion q = Quaternion::Identity();
      if (Transform* t = b.transform.get()) q = t->localRotation();
      out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
      return;
    }
    case ClipChannel::Float:
      out[0] = 0.0f;
      if (GameObject* g = b.activeObject.get())
        out[0] = g->activeSelf() ? 1.0f : 0.0f;
      else if (b.component && b.properties)
        out[0] = b.properties->GetAnimatedProperty(b.slot);
      return;
  }
}

// Resolves every binding against the hierarchy. A channel whose target is new takes that
// target's current value as its default; one that still points where it did keeps its default.
void Animator::Impl::Resolve() {
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    Binding& b = bindings[i];
    // Taken before the fields are overwritten, because sameTarget below compares the new targets
    // with them.
    const Transform* oldTransform = b.transform.get();
    const Component* oldComponent = b.component.get();
    b.transform = self.transform().Find(b.path);
    b.activeObject = nullptr;
    b.component = nullptr;
    b.properties = nullptr;
    b.slot = -1;
    Transform* t = b.transform.get();
    if (!t) {
      Log::Error("Animator on '" + self.gameObject().name + "': nothing at \"" + b.path + "\" to animate");
      // The binding stays in the list without a target, so the indices of the others hold; Write
      // skips it.
      continue;
    }
    if (b.channel == ClipChannel::Float) {
      if (b.property == kActiveProperty) {
        b.activeObject = &t->gameObject();
      } else {
        // The first component that knows the property wins, so component order decides between two
        // that offer the same name.
        for (const auto& c : t->gameObject().components()) {
          auto* props = dynamic_cast<AnimatedProperties*>(c.get());
          if (!props) continue;
          const int slot = props->FindAnimatedProperty(b.property);
          if (slot < 0) continue;
          b.component = c.get();
          b.properties = props;
          b.slot = slot;
          break;
        }
        if (!b.properties)
          Log::Error("Animator on '" + self.gameObject().name + "': \"" + b.path + "\" has no property \"" +
                     b.property + "\"");
      }
    }
    // On a rebind the target may already carry an animated value, and reading it again would turn
    // that into the default. The first resolve has bound false and so reads every target found.
    // For the active property the same transform is enough.
    const bool sameTarget = bound && t == oldTransform &&
                            (b.channel != ClipChannel::Float || b.activeObject || b.component.get() == oldComponent);
    if (!sameTarget) ReadValue(b, &defaults[i * kPoseStride]);
  }
  // StartFade may copy poseA during the first evaluation, before anything has been sampled into
  // it, so it starts from the defaults.
  if (!bound) std::copy(defaults.begin(), defaults.end(), poseA.begin());
  bound = true;
}

void Animator::Impl::Write(const float* pose) {
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    const Binding& b = bindings[i];
    const float* v = pose + i * kPoseStride;
    switch (b.channel) {
      case ClipChannel::LocalPosition:
        if (Transform* t = b.transform.get()) t->SetLocalPosition({v[0], v[1], v[2]});
        break;
      case ClipChannel::LocalRotation:
        if (Transform* t = b.transform.get()) t->SetLocalRotation({v[0], v[1], v[2], v[3]});
        break;
      case ClipChannel::LocalScale:
        if (Transform* t = b.transform.get()) t->SetLocalScale({v[0], v[1], v[2]});
        break;
      case ClipChannel::Float:
        if (GameObject* g = b.activeObject.get()) {
          // Blending gives fractions, so the switch needs a threshold: fading from 1 to 0, the
          // object goes inactive once the weight reaches 0.5.
          const bool on = v[0] > 0.5f;
          // SetActive is called only on a change, not on every evaluation.
          if (g->activeSelf() != on) g->SetActive(on);
        } else if (b.component && b.properties) {
          b.properties->SetAnimatedProperty(b.slot, v[0]);
        }
        break;
    }
  }
}

}  // namespace rb
