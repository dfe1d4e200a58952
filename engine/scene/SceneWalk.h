// A depth-first walk over the active objects of a scene (roots in scene order, children in
// sibling order, a parent before its children) on a stack the caller keeps, so that a walk made
// every frame allocates nothing once the stack has grown. Engine-only; the walk must not change
// the hierarchy it walks.
#pragma once

#include <vector>

#include "platform/Engine.h"

namespace rb {

// fn(GameObject&) for every object active in the hierarchy; an object that `skip` answers true
// for is left out together with everything below it.
template <class Fn, class Skip>
void WalkActiveObjects(Scene& scene, std::vector<Transform*>& stack, Fn&& fn, Skip&& skip) {
  stack.clear();
  const auto& roots = scene.rootObjects();
  for (std::size_t i = roots.size(); i-- > 0;) stack.push_back(&roots[i]->transform());
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    GameObject& g = t->gameObject();
    if (!g.activeInHierarchy() || !g.alive() || skip(g)) continue;
    fn(g);
    const auto& kids = t->children();
    for (std::size_t i = kids.size(); i-- > 0;) stack.push_back(kids[i]);
  }
}

template <class Fn>
void WalkActiveObjects(Scene& scene, std::vector<Transform*>& stack, Fn&& fn) {
  WalkActiveObjects(scene, stack, fn, [](GameObject&) { return false; });
}

// Every enabled component of type T on the active objects, in the walk's order.
template <class T, class Fn>
void ForEachActiveComponent(Scene& scene, std::vector<Transform*>& stack, Fn&& fn) {
  WalkActiveObjects(scene, stack, [&fn](GameObject& g) {
    for (const auto& owned : g.components())
      if (auto* c = ComponentCast<T>(owned.get()); c && c->enabled()) fn(*c);
  });
}

}  // namespace rb
