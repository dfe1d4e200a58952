// The installed implementation of one platform service. The runtime installs one of each at
// start (a real back end for the window, a headless one without); the game reaches it through
// the interface's static Get().
#pragma once

#include <cassert>

namespace rb {

template <class Interface>
class Service {
 public:
  static Interface& Get() {
    assert(current_ && "platform service used before the runtime installed it");
    return *current_;
  }
  static Interface* TryGet() { return current_; }
  static void Install(Interface* implementation) { current_ = implementation; }

 protected:
  Service() = default;
  ~Service() = default;

 private:
  static inline Interface* current_ = nullptr;
};

}  // namespace rb
