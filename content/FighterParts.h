#pragma once
// Pieces every kind of fighter is built from alike: a shown mesh on an object, the health bar
// over its head, its name label, the hit splash.

#include <functional>
#include <memory>
#include <string>

#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/Ui.h"

namespace rb::fighterparts {

// A mesh renderer on `g` of the shape and size, moved by `offset`, drawn with `m`.
MeshRenderer* AddMesh(GameObject& g, MeshShape shape, Vector3 size, Vector3 offset, std::shared_ptr<const Material> m);

// Each fighter kind keeps its own shared materials: name, colour, smoothness, emission.
using MaterialMaker = std::function<std::shared_ptr<const Material>(const std::string&, Color, float, Color)>;

// The filled bar (green for the player, red for an opponent) with its backing, `height` above
// the overhead object, emptying as its image's fill amount drops. Returns the bar's image.
Image* BuildHealthBar(Transform& overhead, float height, bool player, const MaterialMaker& paint);

// The name label `height` above the overhead object: white with a dark outline, blank until the
// fighter shows its name.
Text* BuildNameLabel(Transform& overhead, float height);

// The hit splash on the chest, `height` above it: a few bright variants, inactive; each hit
// shown picks one, and its pop animation hides it again.
GameObject* BuildHitSplash(Transform& chest, float height, const MaterialMaker& paint);

}  // namespace rb::fighterparts
