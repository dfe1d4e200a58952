// Base for components that must outlive scene loads: the first one created wins, later ones
// remove their own object.
#pragma once

#include "platform/Engine.h"

namespace rb {

template <class T>
class PersistentSingleton : public Component {
 public:
  static T* Instance() { return instance_.get(); }

 protected:
  void Awake() override {
    if (instance_) {
      gameObject().scene().Destroy(&gameObject());
      return;
    }
    instance_ = static_cast<T*>(this);
    gameObject().dontDestroyOnLoad = true;
  }

 private:
  static inline Ref<T> instance_;
};

}  // namespace rb
