// The virtual-camera rig's frame: moves target groups to their centres, then has every camera
// brain pick its live virtual camera and place its camera, blending on a change. Runs in the
// frame loop's camera phase (after the tweens, before rendering), headless or not.
#pragma once

namespace rb {

class FrameLoop;
class VirtualCamera;

class CameraRig {
 public:
  // Adds Update to the loop's camera phase.
  static void Attach(FrameLoop& loop);
  // One rig frame over the registered groups, virtual cameras and brains.
  static void Update();

 private:
  static VirtualCamera* PickLive();
};

}  // namespace rb
