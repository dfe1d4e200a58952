// The shipped UI laid out on a screen of a given size in a bare scene, over a store of its own
// that is taken back however the test ends.
#pragma once

#include "content/UiLayout.h"
#include "engine/ui/InputState.h"
#include "engine/ui/UiSystem.h"
#include "game/ui/UiHandler.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"

namespace rb::test {

struct ScreenShape {
  int width = 1280, height = 720;
};

struct ShippedUi {
  explicit ShippedUi(ScreenShape s = {}) {
    Store::Install(&store);
    ui.Attach(f.loop);
    ui.input().SetScreenSize(s.width, s.height);
    handler = UiLayout::Build(f.scene());
  }
  ~ShippedUi() { Store::Install(nullptr); }
  ShippedUi(const ShippedUi&) = delete;
  ShippedUi& operator=(const ShippedUi&) = delete;

  SceneFixture f;
  MemoryStore store;
  UiSystem ui;
  UiHandler* handler = nullptr;
};

}  // namespace rb::test
