// A 15-part fighter built the way the game's fighters stand: a kinematic root the caller moves,
// the pelvis hanging from it by a stiff joint, and every other part driven toward a pose by its
// ConfigurableJoint's angular drives. Shared by the physics tests and the physics benchmark.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/Physics.h"

namespace rb::test {

class RagdollRig {
 public:
  struct Part {
    GameObject* object = nullptr;
    Rigidbody* body = nullptr;
    ConfigurableJoint* joint = nullptr;
    int parent = -1;  // index into parts, -1 for the root
    Vector3 offset;   // local position under the parent: where the joint sits
  };

  GameObject* root = nullptr;
  std::vector<Part> parts;

  RagdollRig(Scene& scene, const std::string& name, Vector3 at, float facingDegrees) {
    root = scene.CreateObject(name);
    root->transform().SetPosition(at);
    root->transform().SetRotation(Quaternion::Euler(0, facingDegrees, 0));
    root->AddComponent<Rigidbody>()->isKinematic = true;
    enum Kind { kBox, kSphere, kCapsuleX, kCapsuleY };
    struct PartShape {
      const char* name;
      int parent;
      Vector3 offset;
      Kind kind;
      Vector3 dims;  // box size; sphere (r); capsule (r, height)
      Vector3 center;
      float mass;
      bool fast;
    };
    const PartShape shapes[] = {
        {"pelvis", -1, {0, 1.0f, 0}, kBox, {0.3f, 0.2f, 0.2f}, {0, 0, 0}, 8, false},
        {"chest", 0, {0, 0.15f, 0}, kBox, {0.34f, 0.34f, 0.2f}, {0, 0.17f, 0}, 12, false},
        {"head", 1, {0, 0.38f, 0}, kSphere, {0.11f, 0, 0}, {0, 0.1f, 0}, 4, false},
        {"upperArmL", 1, {-0.2f, 0.3f, 0}, kCapsuleX, {0.05f, 0.3f, 0}, {-0.15f, 0, 0}, 2, false},
        {"forearmL", 3, {-0.3f, 0, 0}, kCapsuleX, {0.045f, 0.26f, 0}, {-0.13f, 0, 0}, 1.5f, false},
        {"handL", 4, {-0.27f, 0, 0}, kSphere, {0.05f, 0, 0}, {-0.04f, 0, 0}, 0.5f, true},
        {"upperArmR", 1, {0.2f, 0.3f, 0}, kCapsuleX, {0.05f, 0.3f, 0}, {0.15f, 0, 0}, 2, false},
        {"forearmR", 6, {0.3f, 0, 0}, kCapsuleX, {0.045f, 0.26f, 0}, {0.13f, 0, 0}, 1.5f, false},
        {"handR", 7, {0.27f, 0, 0}, kSphere, {0.05f, 0, 0}, {0.04f, 0, 0}, 0.5f, true},
        {"thighL", 0, {-0.1f, -0.1f, 0}, kCapsuleY, {0.07f, 0.42f, 0}, {0, -0.21f, 0}, 5, false},
        {"shinL", 9, {0, -0.43f, 0}, kCapsuleY, {0.06f, 0.4f, 0}, {0, -0.2f, 0}, 3.5f, false},
        {"footL", 10, {0, -0.41f, 0}, kBox, {0.1f, 0.06f, 0.22f}, {0, -0.03f, 0.05f}, 1, true},
        {"thighR", 0, {0.1f, -0.1f, 0}, kCapsuleY, {0.07f, 0.42f, 0}, {0, -0.21f, 0}, 5, false},
        {"shinR", 12, {0, -0.43f, 0}, kCapsuleY, {0.06f, 0.4f, 0}, {0, -0.2f, 0}, 3.5f, false},
        {"footR", 13, {0, -0.41f, 0}, kBox, {0.1f, 0.06f, 0.22f}, {0, -0.03f, 0.05f}, 1, true},
    };
    for (const PartShape& s : shapes) {
      Part p;
      p.parent = s.parent;
      p.offset = s.offset;
      Transform* parentTransform =
          s.parent < 0 ? &root->transform() : &parts[static_cast<std::size_t>(s.parent)].object->transform();
      p.object = scene.CreateObject(name + "/" + s.name, parentTransform);
      p.object->transform().SetLocalPosition(s.offset);
      switch (s.kind) {
        case kBox: {
          auto* c = p.object->AddComponent<BoxCollider>();
          c->size = s.dims;
          c->center = s.center;
          break;
        }
        case kSphere: {
          auto* c = p.object->AddComponent<SphereCollider>();
          c->radius = s.dims.x;
          c->center = s.center;
          break;
        }
        case kCapsuleX:
        case kCapsuleY: {
          auto* c = p.object->AddComponent<CapsuleCollider>();
          c->radius = s.dims.x;
          c->height = s.dims.y;
          c->direction = s.kind == kCapsuleX ? 0 : 1;
          c->center = s.center;
          break;
        }
      }
      p.body = p.object->AddComponent<Rigidbody>();
      p.body->mass = s.mass;
      p.body->angularDrag = 0.5f;
      if (s.fast) p.body->collisionDetectionMode = CollisionDetectionMode::Continuous;
      p.joint = p.object->AddComponent<ConfigurableJoint>();
      p.joint->connectedBody =
          s.parent < 0 ? root->GetComponent<Rigidbody>() : parts[static_cast<std::size_t>(s.parent)].body;
      p.joint->xMotion = p.joint->yMotion = p.joint->zMotion = ConfigurableJointMotion::Locked;
      // The pelvis hangs stiffly; the limbs follow their pose with some give.
      const float spring = s.parent < 0 ? 20000.0f : 400.0f * s.mass;
      p.joint->angularXDrive.positionSpring = p.joint->angularYZDrive.positionSpring = spring;
      p.joint->angularXDrive.positionDamper = p.joint->angularYZDrive.positionDamper = spring * 0.1f;
      parts.push_back(p);
    }
  }

  enum Index {
    kPelvis,
    kChest,
    kHead,
    kUpperArmL,
    kForearmL,
    kHandL,
    kUpperArmR,
    kForearmR,
    kHandR,
    kThighL,
    kShinL,
    kFootL,
    kThighR,
    kShinR,
    kFootR
  };

  // Joint space is each part's own space here (axis X, secondary Y), so the drive target for a
  // wanted local rotation is its inverse.
  void Aim(int index, Quaternion local) {
    parts[static_cast<std::size_t>(index)].joint->targetRotation = Quaternion::Inverse(local);
  }

  // An animated pose at time t: arms and legs swing in opposition, the chest twists a little.
  void Pose(float t) {
    const float swing = 35.0f * std::sin(t * 4.0f);
    const float bend = 30.0f + 25.0f * std::sin(t * 4.0f + 1.0f);
    Aim(kChest, Quaternion::Euler(0, 10.0f * std::sin(t * 2.0f), 0));
    Aim(kUpperArmL, Quaternion::Euler(swing, 0, -60));
    Aim(kUpperArmR, Quaternion::Euler(-swing, 0, 60));
    Aim(kForearmL, Quaternion::Euler(0, -bend, 0));
    Aim(kForearmR, Quaternion::Euler(0, bend, 0));
    Aim(kThighL, Quaternion::Euler(-swing, 0, 0));
    Aim(kThighR, Quaternion::Euler(swing, 0, 0));
    Aim(kShinL, Quaternion::Euler(bend, 0, 0));
    Aim(kShinR, Quaternion::Euler(bend, 0, 0));
  }

  // Largest distance between a part's joint and the point on its parent it hangs from.
  float WorstJointGap() const {
    float worst = 0;
    for (const Part& p : parts) {
      const Transform& parent =
          p.parent < 0 ? root->transform() : parts[static_cast<std::size_t>(p.parent)].object->transform();
      worst = std::max(worst, Vector3::Distance(p.object->transform().position(), parent.TransformPoint(p.offset)));
    }
    return worst;
  }

  // Dissolves every joint, as a knock-out does.
  void KnockOut(Scene& scene) {
    for (Part& p : parts) scene.Destroy(p.joint);
  }
};

}  // namespace rb::test
