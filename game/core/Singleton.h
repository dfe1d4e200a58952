// Scene-singleton base: Instance() finds the first active component of the type in the scene,
// or creates a hidden one when there is none. A destroyed instance counts as an empty slot.
// Base is the class T derives from through this one (a component type; Component by default),
// so a component with a base of its own, such as UiHandler, is found by the same rule.
#pragma once

#include "platform/Engine.h"
#include "platform/TypeName.h"

namespace rb {

template <class T, class Base = Component>
class Singleton : public Base {
 public:
  static T* Instance() {
    if (T* live = slot_.get()) return live;
    Scene& scene = Scene::Current();
    std::vector<T*> found = scene.FindObjectsOfType<T>();
    if (!found.empty()) {
      slot_ = found.front();
      if (found.size() > 1) Log::Error("There is more than one " + TypeName<T>() + " in the scene.");
    } else {
      GameObject* holder = scene.CreateObject(TypeName<T>());
      // Not listed, not saved and not unloaded: it only exists to answer Instance().
      holder->hidden = true;
      holder->dontDestroyOnLoad = true;
      slot_ = holder->AddComponent<T>();
    }
    return slot_.get();
  }
  // The instance found by an earlier Instance() while it lives, without looking or creating.
  static T* instanceIfFound() { return slot_.get(); }

 private:
  static inline Ref<T> slot_;
};

}  // namespace rb
