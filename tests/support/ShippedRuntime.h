// The options of a headless runtime that runs the shipped game quietly: the class-wide values
// reset, progress in a test's own folder, the shipped assets, no log echo on stderr.
#pragma once

#include "content/AssetPaths.h"
#include "engine/runtime/Runtime.h"
#include "support/ClassWide.h"
#include "support/SceneFixture.h"

namespace rb::test {

inline RuntimeOptions ShippedRuntimeOptions(const TempDir& dir) {
  ResetClassWide();
  RuntimeOptions options;
  options.dataDir = dir.path();
  options.assetsDir = AssetPaths::Find();
  options.echoLog = false;
  return options;
}

}  // namespace rb::test
