// The scene's caches must be invisible: world poses agree with a walk up the parent chain and
// give the same bits whether or not anything was cached before, and component look-ups and the
// frame loop's per-hook lists answer exactly as the uncached walks would, whatever changed in
// between.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/Ui.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using test::SceneFixture;

// The world pose as the parent chain gives it, computed afresh from the local values one level
// at a time, scale then rotation then offset: the engine composes positions and points through
// cached matrices instead, so they agree to rounding; rotation and scale are composed the same
// way as here and agree to the bit.
Vector3 ChainPoint(const Transform& t, Vector3 local) {
  const Vector3 p = t.localPosition() + t.localRotation() * Vector3::Scale(t.localScale(), local);
  return t.parent() ? ChainPoint(*t.parent(), p) : p;
}
Vector3 ChainPosition(const Transform& t) {
  return t.parent() ? ChainPoint(*t.parent(), t.localPosition()) : t.localPosition();
}
// Undoes each level from the root down; a flattened axis gives 0.
Vector3 ChainInversePoint(const Transform& t, Vector3 world) {
  const Vector3 above = t.parent() ? ChainInversePoint(*t.parent(), world) : world;
  const Vector3 r = Quaternion::Inverse(t.localRotation()) * (above - t.localPosition());
  auto div = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : 0.0f; };
  return {div(r.x, t.localScale().x), div(r.y, t.localScale().y), div(r.z, t.localScale().z)};
}
Quaternion ChainRotation(const Transform& t) {
  return t.parent() ? (ChainRotation(*t.parent()) * t.localRotation()).Normalized() : t.localRotation();
}
Vector3 ChainScale(const Transform& t) {
  return t.parent() ? Vector3::Scale(ChainScale(*t.parent()), t.localScale()) : t.localScale();
}

template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Rounding of a dozen levels of float arithmetic, against the size of what is compared (or of
// the larger value it came through).
void ExpectClose(Vector3 got, Vector3 want, const std::string& what, float size = 0.0f) {
  const float tolerance = 4e-6f * std::max({1.0f, want.Magnitude(), size});
  EXPECT_LE(Vector3::Distance(got, want), tolerance)
      << what << ": (" << got.x << ", " << got.y << ", " << got.z << ") against (" << want.x << ", " << want.y << ", "
      << want.z << ")";
}

// Every transform of the list reads its chain pose.
void ExpectChainPoses(const std::vector<GameObject*>& objects, const std::string& when) {
  for (GameObject* g : objects) {
    const Transform& t = g->transform();
    ExpectClose(t.position(), ChainPosition(t), when + ": position of " + g->name);
    EXPECT_TRUE(SameBits(t.rotation(), ChainRotation(t))) << when << ": rotation of " << g->name;
    EXPECT_TRUE(SameBits(t.lossyScale(), ChainScale(t))) << when << ": scale of " << g->name;
  }
}

// Two scenes built alike and changed alike read the same bits, however differently their caches
// were filled on the way.
void ExpectSameReads(const std::vector<GameObject*>& a, const std::vector<GameObject*>& b, const std::string& when) {
  ASSERT_EQ(a.size(), b.size());
  const Vector3 probe{0.7f, -1.3f, 2.1f};
  for (std::size_t i = a.size(); i-- > 0;) {  // the deepest first, so its read fills the chain
    const Transform &x = a[i]->transform(), &y = b[i]->transform();
    const std::string what = when + ": " + a[i]->name;
    EXPECT_TRUE(SameBits(x.localPosition(), y.localPosition())) << what << " local position";
    EXPECT_TRUE(SameBits(x.localRotation(), y.localRotation())) << what << " local rotation";
    EXPECT_TRUE(SameBits(x.position(), y.position())) << what << " position";
    EXPECT_TRUE(SameBits(x.rotation(), y.rotation())) << what << " rotation";
    EXPECT_TRUE(SameBits(x.lossyScale(), y.lossyScale())) << what << " scale";
    EXPECT_TRUE(SameBits(x.TransformPoint(probe), y.TransformPoint(probe))) << what << " point out";
    EXPECT_TRUE(SameBits(x.InverseTransformPoint(probe), y.InverseTransformPoint(probe))) << what << " point in";
  }
}

// A chain of `depth` objects, each turned, moved and unevenly scaled against its parent, plus a
// side branch off the middle.
std::vector<GameObject*> BuildChain(SceneFixture& f, int depth) {
  std::vector<GameObject*> all;
  Transform* parent = nullptr;
  for (int i = 0; i < depth; ++i) {
    GameObject* g = f.Create("n" + std::to_string(i), parent);
    g->transform().SetLocalPosition({0.3f * i, 1.0f, -0.2f});
    g->transform().SetLocalRotation(Quaternion::Euler(10.0f + i, 25.0f * i, -7.0f));
    g->transform().SetLocalScale({1.0f + 0.1f * (i % 3), 0.9f, 1.05f});
    all.push_back(g);
    parent = &g->transform();
  }
  GameObject* side = f.Create("side", &all[static_cast<std::size_t>(depth / 2)]->transform());
  side->transform().SetLocalPosition({2, 0, 1});
  all.push_back(side);
  return all;
}

TEST(TransformCache, WorldPoseFollowsEveryKindOfLocalChangeInADeepHierarchy) {
  struct Case {
    const char* what;
    int node;  // which chain member is changed; the side branch hangs off node 6
    std::function<void(Transform&)> change;
  };
  const Case cases[] = {
      {"local position of the root", 0,
       [](Transform& t) {
         t.SetLocalPosition({5, -1, 2});
       }},
      {"local rotation in the middle", 6, [](Transform& t) { t.SetLocalRotation(Quaternion::Euler(0, 80, 5)); }},
      {"local scale in the middle", 5,
       [](Transform& t) {
         t.SetLocalScale({2, 0.5f, 1});
       }},
      {"local euler angles", 3,
       [](Transform& t) {
         t.SetLocalEulerAngles({30, 0, 60});
       }},
      {"world position", 8,
       [](Transform& t) {
         t.SetPosition({1, 2, 3});
       }},
      {"world rotation", 4, [](Transform& t) { t.SetRotation(Quaternion::Euler(0, -45, 0)); }},
      {"both at once", 2,
       [](Transform& t) {
         t.SetPositionAndRotation({0, 4, 0}, Quaternion::Euler(90, 0, 0));
       }},
      {"translate in its own frame", 7,
       [](Transform& t) {
         t.Translate({0, 0, 1});
       }},
      {"rotate in the world frame", 1,
       [](Transform& t) {
         t.Rotate({0, 30, 0}, true);
       }},
      {"rotate in its own frame", 9,
       [](Transform& t) {
         t.Rotate({15, 0, 0});
       }},
      {"look at", 6,
       [](Transform& t) {
         t.LookAt({10, 0, 10});
       }},
  };
  for (const Case& c : cases) {
    SceneFixture f;
    std::vector<GameObject*> all = BuildChain(f, 12);
    ExpectChainPoses(all, std::string("before ") + c.what);  // every cache is filled
    c.change(all[static_cast<std::size_t>(c.node)]->transform());
    ExpectChainPoses(all, c.what);
    // A second change after the first was read.
    all[static_cast<std::size_t>(c.node)]->transform().SetLocalPosition({-1, 0, 0});
    ExpectChainPoses(all, std::string("again after ") + c.what);

    // The same changes in a twin scene where nothing was read before them, nor between them.
    SceneFixture cold;
    std::vector<GameObject*> twin = BuildChain(cold, 12);
    c.change(twin[static_cast<std::size_t>(c.node)]->transform());
    twin[static_cast<std::size_t>(c.node)]->transform().SetLocalPosition({-1, 0, 0});
    ExpectSameReads(twin, all, std::string("cold against warm after ") + c.what);
  }
}

// A chain whose every level turns about a tilted axis and stretches one axis and squashes
// another: a world frame that no rotation-and-scale pair can describe.
std::vector<GameObject*> BuildStretchedChain(SceneFixture& f, int depth) {
  std::vector<GameObject*> all;
  Transform* parent = nullptr;
  const Vector3 scales[] = {{1.6f, 0.6f, 1.1f}, {0.5f, 1.8f, 1.0f}, {1.0f, 0.7f, 2.2f}, {1.3f, 1.3f, 0.4f}};
  for (int i = 0; i < depth; ++i) {
    GameObject* g = f.Create("s" + std::to_string(i), parent);
    g->transform().SetLocalPosition({0.4f - 0.1f * i, 0.8f, 0.3f * (i % 2)});
    g->transform().SetLocalRotation(Quaternion::AngleAxis(35.0f + 11.0f * i, {1.0f, 2.0f - i % 3, 0.5f}));
    g->transform().SetLocalScale(scales[i % 4]);
    all.push_back(g);
    parent = &g->transform();
  }
  return all;
}

TEST(TransformFrame, PointsThroughADeepStretchedChainAgreeWithTheChainWalk) {
  SceneFixture f;
  std::vector<GameObject*> all = BuildStretchedChain(f, 10);
  const Vector3 probes[] = {{0, 0, 0}, {1, 0, 0}, {0.3f, -2.0f, 0.9f}, {-4, 1.5f, 3}};
  for (GameObject* g : all) {
    const Transform& t = g->transform();
    for (Vector3 p : probes) {
      const std::string what =
          g->name + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
      const Vector3 out = t.TransformPoint(p);
      ExpectClose(out, ChainPoint(t, p), what + ", out");
      ExpectClose(t.InverseTransformPoint(p), ChainInversePoint(t, p), what + ", in");
      ExpectClose(t.InverseTransformPoint(out), p, what + ", out and back", out.Magnitude());
      // Directions turn only.
      EXPECT_TRUE(SameBits(t.TransformDirection(p), ChainRotation(t) * p)) << what;
    }
  }

  // A known case: a child turned a quarter about Z under a parent stretched twice along X. The
  // child's X runs along the parent's Y, which is not stretched; a rotation times the lossy scale
  // (2, 1, 1) would put its unit point at 2 along Y.
  GameObject* stretched = f.Create("stretched");
  stretched->transform().SetLocalScale({2, 1, 1});
  GameObject* turned = f.Create("turned", &stretched->transform());
  turned->transform().SetLocalRotation(Quaternion::AngleAxis(90, Vector3::Forward()));
  GameObject* tip = f.Create("tip", &turned->transform());
  tip->transform().SetLocalPosition({1, 0, 0});
  ExpectClose(turned->transform().TransformPoint({1, 0, 0}), {0, 1, 0}, "the turned child's unit X");
  ExpectClose(turned->transform().TransformPoint({0, 1, 0}), {-2, 0, 0}, "the turned child's unit Y");
  ExpectClose(tip->transform().position(), {0, 1, 0}, "the tip");
  ExpectClose(turned->transform().InverseTransformPoint({-2, 1, 0}), {1, 1, 0}, "back into the turned child");
}

// Setting a world position puts the transform there, at any depth and under any stretch, and
// what hangs below it comes along.
TEST(TransformFrame, SetPositionLandsWhereAskedAndCarriesTheChildren) {
  SceneFixture f;
  std::vector<GameObject*> all = BuildStretchedChain(f, 9);
  const Vector3 targets[] = {{3, -1, 2}, {0, 0, 0}, {-7.5f, 4, 0.25f}};
  for (std::size_t i = 0; i < all.size(); ++i) {
    Transform& t = all[i]->transform();
    for (Vector3 target : targets) {
      t.SetPosition(target);
      ExpectClose(t.position(), target, all[i]->name + " set alone");
      const Quaternion turn = Quaternion::Euler(10.0f * static_cast<float>(i), 40, -5);
      t.SetPositionAndRotation(target, turn);
      ExpectClose(t.position(), target, all[i]->name + " set with a rotation");
      EXPECT_LT(Quaternion::Angle(t.rotation(), turn), 0.05f) << all[i]->name;
      ExpectChainPoses(all, all[i]->name + " moved");
    }
  }
}

// A flattened axis (a scale of 0) keeps every read a number: points collapse onto the flat
// frame, and the way back gives 0 along the lost axis instead of dividing by it.
TEST(TransformFrame, ZeroScaleFlattensWithoutNanOrInfinity) {
  SceneFixture f;
  GameObject* flatX = f.Create("flatX");
  flatX->transform().SetLocalPosition({1, 2, 3});
  flatX->transform().SetLocalScale({0, 1, 1});
  GameObject* child = f.Create("child", &flatX->transform());
  child->transform().SetLocalPosition({5, 1, 0});
  ExpectClose(child->transform().position(), {1, 3, 3}, "a child's X offset is flattened");
  ExpectClose(flatX->transform().InverseTransformPoint({9, 2, 3}), {0, 0, 0}, "the way back along X");
  child->transform().SetPosition({4, 5, 6});
  ExpectClose(child->transform().position(), {1, 5, 6}, "set onto the flat plane");
  EXPECT_EQ(child->transform().localPosition().x, 0.0f);

  GameObject* point = f.Create("point", &child->transform());
  point->transform().SetLocalRotation(Quaternion::Euler(30, 60, 10));
  point->transform().SetLocalScale({0, 0, 0});
  GameObject* below = f.Create("below", &point->transform());
  below->transform().SetLocalPosition({2, -3, 4});
  GameObject* leaf = f.Create("leaf", &below->transform());
  leaf->transform().SetLocalScale({3, 3, 3});
  for (GameObject* g : {flatX, child, point, below, leaf}) {
    const Transform& t = g->transform();
    const Vector3 reads[] = {t.position(), t.lossyScale(), t.TransformPoint({1, -2, 3}),
                             t.InverseTransformPoint({-1, 4, 2}), t.TransformDirection({0, 0, 1})};
    for (Vector3 r : reads) EXPECT_TRUE(Finite(r)) << g->name;
  }
  // Everything under a point-sized parent sits on that point and has no way back.
  ExpectClose(leaf->transform().TransformPoint({7, 8, 9}), point->transform().position(), "collapsed");
  ExpectClose(leaf->transform().InverseTransformPoint({1, 1, 1}), {0, 0, 0}, "no way back from a point");
  leaf->transform().SetPosition({10, 10, 10});
  EXPECT_TRUE(Finite(leaf->transform().localPosition()));
  ExpectClose(leaf->transform().position(), point->transform().position(), "set under a point");
}

TEST(TransformCache, ReparentingWithAndWithoutKeepingTheWorldPlacement) {
  for (bool stays : {true, false}) {
    const std::string when = stays ? "keeping the world pose" : "keeping the local pose";
    SceneFixture f;
    std::vector<GameObject*> a = BuildChain(f, 5);
    std::vector<GameObject*> b = BuildChain(f, 4);
    Transform& moved = a[2]->transform();  // takes a[3], a[4] and the side branch with it
    const Vector3 worldBefore = moved.position();
    const Quaternion rotationBefore = moved.rotation();
    const Vector3 localBefore = moved.localPosition();
    ExpectChainPoses(a, when);
    ExpectChainPoses(b, when);

    moved.SetParent(&b[3]->transform(), stays);
    EXPECT_EQ(moved.parent(), &b[3]->transform());
    if (stays) {
      EXPECT_NEAR(Vector3::Distance(moved.position(), worldBefore), 0.0f, 1e-4f) << when;
      EXPECT_NEAR(Quaternion::Angle(moved.rotation(), rotationBefore), 0.0f, 0.05f) << when;
    } else {
      EXPECT_TRUE(SameBits(moved.localPosition(), localBefore)) << when;
    }
    ExpectChainPoses(a, when + ", after the move");
    ExpectChainPoses(b, when + ", after the move");

    // The new parent carries it now; the old one no longer does.
    const Vector3 beforeOldParentMoves = moved.position();
    a[1]->transform().SetLocalPosition({50, 0, 0});
    EXPECT_TRUE(SameBits(moved.position(), beforeOldParentMoves)) << when;
    b[0]->transform().SetLocalPosition({0, 20, 0});
    ExpectChainPoses(a, when + ", after both parents moved");
    ExpectChainPoses(b, when + ", after both parents moved");

    // Back to the top of the scene.
    moved.SetParent(nullptr, stays);
    ExpectChainPoses(a, when + ", at the top");
  }
}

TEST(TransformCache, DestroyingAParentTakesItsChildrenAndLeavesTheRestExact) {
  SceneFixture f;
  std::vector<GameObject*> all = BuildChain(f, 8);
  GameObject* kept = f.Create("kept", &all[4]->transform());
  kept->transform().SetLocalPosition({0, 0, 3});
  const Vector3 keptWorld = kept->transform().position();
  ExpectChainPoses(all, "before");
  kept->transform().SetParent(&all[1]->transform());  // leaves before its old parent goes
  Ref<GameObject> child(all[6]);

  f.scene().Destroy(all[4]);
  f.Step();
  EXPECT_FALSE(child);
  std::vector<GameObject*> left(all.begin(), all.begin() + 4);
  left.push_back(kept);
  ExpectChainPoses(left, "after the destroy");
  EXPECT_NEAR(Vector3::Distance(kept->transform().position(), keptWorld), 0.0f, 1e-4f);
  all[0]->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
  ExpectChainPoses(left, "after the root turned");

  f.scene().DestroyImmediate(all[2]);
  EXPECT_EQ(all[1]->transform().childCount(), 1);  // only "kept" is left under it
  left.resize(2);
  left.push_back(kept);
  ExpectChainPoses(left, "after an immediate destroy");
}

// The world scale stays cached while things above move and turn (only scaling and re-parenting
// change it), including a scale read on its own, before any pose below was read.
TEST(TransformCache, ScaleOutlivesMovesAndFollowsEveryRescaleAbove) {
  SceneFixture f;
  std::vector<GameObject*> all = BuildChain(f, 8);
  Transform& leaf = all[7]->transform();
  Transform& middle = all[3]->transform();
  GameObject* elsewhere = f.Create("elsewhere");
  elsewhere->transform().SetLocalScale({4, 4, 4});
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"the root moves", [&] { all[0]->transform().SetLocalPosition({3, 0, 1}); }},
      {"the middle turns", [&] { middle.SetLocalRotation(Quaternion::Euler(0, 70, 20)); }},
      {"the middle is rescaled", [&] { middle.SetLocalScale({0.5f, 2, 1.5f}); }},
      {"the root is rescaled after a move", [&] {
         all[0]->transform().SetPosition({0, 1, 0});
         all[0]->transform().SetLocalScale({1.5f, 1.5f, 0.5f});
       }},
      {"the middle is moved under a scaled parent", [&] { middle.SetParent(&elsewhere->transform(), false); }},
  };
  for (const auto& step : steps) {
    (void)leaf.lossyScale();  // the scale alone is cached
    step.change();
    EXPECT_TRUE(SameBits(leaf.lossyScale(), ChainScale(leaf))) << step.what;
    ExpectChainPoses(all, step.what);
  }
}

TEST(TransformCache, PoseVersionMovesOnlyWhenThePoseMayHaveChanged) {
  SceneFixture f;
  std::vector<GameObject*> all = BuildChain(f, 6);
  GameObject* other = f.Create("other");
  Transform& t = all[3]->transform();
  std::uint64_t v = t.worldPoseVersion();
  auto changed = [&] {
    const std::uint64_t now = t.worldPoseVersion();
    const bool moved = now != v;
    v = now;
    return moved;
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    bool moves;
  };
  const Case cases[] = {
      {"reading it", [&] { (void)t.position(), (void)t.rotation(), (void)t.lossyScale(); }, false},
      {"a child moves",
       [&] {
         all[4]->transform().SetLocalPosition({9, 9, 9});
       },
       false},
      {"an unrelated object moves",
       [&] {
         other->transform().SetPosition({1, 1, 1});
       },
       false},
      {"it moves",
       [&] {
         t.SetLocalPosition({0, 2, 0});
       },
       true},
      {"its grandparent turns", [&] { all[1]->transform().SetLocalRotation(Quaternion::Euler(0, 10, 0)); }, true},
      {"the root is scaled",
       [&] {
         all[0]->transform().SetLocalScale({3, 3, 3});
       },
       true},
      {"moved, then read at once",
       [&] {
         all[2]->transform().Translate({1, 0, 0}), (void)t.position();
       },
       true},
      {"two changes in a row",
       [&] {
         all[0]->transform().SetLocalPosition({1, 0, 0}), t.Rotate({0, 5, 0});
       },
       true},
      {"re-parented", [&] { t.SetParent(&other->transform()); }, true},
      {"its new parent moves",
       [&] {
         other->transform().SetPosition({4, 0, 0});
       },
       true},
      {"its old parent moves",
       [&] {
         all[2]->transform().SetPosition({-4, 0, 0});
       },
       false},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(changed(), c.moves) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------

struct Marker {
  virtual ~Marker() = default;
  int mark = 7;
};
// The marker part sits after the Component part, so a cast has to move the pointer.
struct Marked : Component, Marker {};
struct Plain : Component {};
struct SpecialPlain : Plain {};

TEST(ComponentLookup, FindsBasesAndSideBasesAndMissesAlikeEveryTime) {
  SceneFixture f;
  GameObject* a = f.Create("a");
  auto* plain = a->AddComponent<Plain>();
  auto* marked = a->AddComponent<Marked>();
  GameObject* b = f.Create("b");
  auto* special = b->AddComponent<SpecialPlain>();
  for (int round = 0; round < 3; ++round) {  // the first round fills the remembered answers
    EXPECT_EQ(a->GetComponent<Plain>(), plain);
    EXPECT_EQ(a->GetComponent<Marker>(), static_cast<Marker*>(marked));
    ASSERT_NE(b->GetComponent<Plain>(), nullptr);
    EXPECT_EQ(b->GetComponent<Plain>(), special);
    EXPECT_EQ(b->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(a->GetComponent<SpecialPlain>(), nullptr);
    EXPECT_EQ(a->GetComponent<Marker>()->mark, 7);
    EXPECT_EQ(a->GetComponents<Component>().size(), 3u);  // the transform too
    EXPECT_EQ(f.scene().FindObjectsOfType<Plain>().size(), 2u);
  }
  f.scene().Destroy(plain);
  EXPECT_EQ(a->GetComponent<Plain>(), nullptr);  // queued for destruction: no longer found
}

// A knock-out walks a fighter for the joints still holding it: into a kept list, depth first,
// the inactive parts only when asked and the destroyed ones never, and with no heap memory once
// the list has grown.
TEST(ComponentLookup, ChildrenWalkIntoAKeptListFindsTheSameInOrderWithoutAllocating) {
  SceneFixture f;
  GameObject* root = f.Create("root");
  GameObject* arm = f.Create("arm", &root->transform());
  GameObject* hand = f.Create("hand", &arm->transform());
  GameObject* leg = f.Create("leg", &root->transform());
  Plain* const found[] = {root->AddComponent<Plain>(), arm->AddComponent<SpecialPlain>(), hand->AddComponent<Plain>(),
                          hand->AddComponent<Plain>(), leg->AddComponent<Plain>()};
  Plain* gone = leg->AddComponent<Plain>();
  f.scene().Destroy(gone);
  arm->SetActive(false);

  std::vector<Plain*> kept;
  root->GetComponentsInChildren(kept, true);
  EXPECT_EQ(kept, std::vector<Plain*>(std::begin(found), std::end(found)));
  EXPECT_EQ(root->GetComponentsInChildren<Plain>(true), kept);
  root->GetComponentsInChildren(kept);
  EXPECT_EQ(kept, (std::vector<Plain*>{found[0], found[4]})) << "the inactive arm and its hand are passed over";

  test::AllocationCounter::Start();
  root->GetComponentsInChildren(kept, true);
  EXPECT_EQ(test::AllocationCounter::Stop(), 0);
  EXPECT_EQ(kept.size(), std::size(found));
}

// A component made after one of its size was destroyed takes that one's storage and a spare life
// record (so a reaction's joint or an effect's source added in a fight takes no heap block), and
// a Ref to the old one still reads as gone.
TEST(ComponentStorage, AComponentAddedAfterOneOfItsSizeWasDestroyedTakesNoHeapBlock) {
  struct Big : Component {
    char payload[1500] = {};
  };
  SceneFixture f;
  GameObject* g = f.Create("holder");
  auto addBoth = [g] { return std::pair<Ref<Plain>, Ref<Big>>{g->AddComponent<Plain>(), g->AddComponent<Big>()}; };
  auto destroyBoth = [&f](std::pair<Ref<Plain>, Ref<Big>>& both) {
    Destroy(both.first.get());
    Destroy(both.second.get());
    f.Step();
  };
  // Pairs come and go until the scene's registry has been packed and kept its room.
  std::pair<Ref<Plain>, Ref<Big>> second;
  for (int i = 0; i < 40; ++i) {
    second = addBoth();
    destroyBoth(second);
  }
  test::AllocationCounter::Start();
  auto third = addBoth();
  EXPECT_EQ(test::AllocationCounter::Stop(), 0);
  EXPECT_FALSE(second.first) << "the old one's record stays dead";
  EXPECT_FALSE(second.second);
  EXPECT_EQ(g->GetComponent<Plain>(), third.first.get());
  EXPECT_EQ(g->GetComponent<Big>(), third.second.get());
}

// Room made ahead lets the first components of a size nothing has made yet (a fallen-apart
// fighter's reaction joints) come without a heap block.
TEST(ComponentStorage, RoomMadeAheadTakesTheFirstComponentsOfANewSize) {
  struct Rare : Component {
    char payload[1900] = {};
  };
  SceneFixture f;
  GameObject* g = f.Create("holder");
  // Components come and go, three at a time, until the scene's registry and the object's list
  // have kept their room.
  for (int i = 0; i < 40; ++i) {
    for (int k = 0; k < 3; ++k) Destroy(g->AddComponent<Plain>());
    f.Step();
  }
  Component::Reserve<Rare>(3);
  test::AllocationCounter::Start();
  for (int i = 0; i < 3; ++i) g->AddComponent<Rare>();
  EXPECT_EQ(test::AllocationCounter::Stop(), 0);
}

// A copy of a template made after earlier copies were destroyed takes their storage: the object,
// its transform and components, their life records, the component list, the long name, the
// scene's bookkeeping and the button's listener with its captures. A pose level's control
// circles are copied this way at each level's start.
TEST(ObjectStorage, ACopyMadeAfterEarlierCopiesWereDestroyedTakesNoHeapBlock) {
  SceneFixture f;
  GameObject* container = f.Create("container");
  int pressed = 0;
  std::array<char, 40> captured{};  // a listener's captures too large to sit in a std::function
  captured.back() = 'x';
  Template ring("a ring with a name longer than a short string", [&pressed, captured](GameObject& root) {
    root.AddComponent<Plain>();
    root.AddComponent<SpecialPlain>();
    Button* button = root.AddComponent<Button>();
    button->onClick.AddListener([&pressed, captured, button] { pressed += captured.back() == 'x' && button; });
  });
  GameObject* original = ring.Instantiate(&container->transform());
  auto copyTwo = [&] {
    return std::pair<Ref<GameObject>, Ref<GameObject>>{Instantiate(original, &container->transform()),
                                                         Instantiate(original, &container->transform())};
  };
  std::pair<Ref<GameObject>, Ref<GameObject>> earlier;
  for (int level = 0; level < 3; ++level) {
    earlier = copyTwo();
    Destroy(earlier.first.get());
    Destroy(earlier.second.get());
    f.Step();
  }

  test::AllocationCounter::Start();
  const auto copies = copyTwo();
  EXPECT_EQ(test::AllocationCounter::Stop(), 0);

  EXPECT_FALSE(earlier.first) << "the earlier copies' references stay empty";
  EXPECT_FALSE(earlier.second);
  ASSERT_TRUE(copies.first && copies.second);
  EXPECT_NE(copies.first.get(), copies.second.get());
  for (GameObject* copy : {copies.first.get(), copies.second.get()}) {
    EXPECT_EQ(copy->name, original->name + "(Clone)");
    EXPECT_EQ(&copy->transform().parent()->gameObject(), container);
    EXPECT_TRUE(copy->GetComponent<Plain>() && copy->GetComponent<SpecialPlain>());
    copy->GetComponent<Button>()->Press();
  }
  EXPECT_EQ(pressed, 2) << "each copy's listener is its own, with its captures";
  EXPECT_EQ(container->transform().childCount(), 3);
}

// ---------------------------------------------------------------------------------------------

std::vector<std::string>* gCalls = nullptr;

struct Hooked : Component {
  std::string id;
  void FixedUpdate() override { gCalls->push_back(id + ".fixed"); }
  void Update() override { gCalls->push_back(id + ".update"); }
  void LateUpdate() override { gCalls->push_back(id + ".late"); }
};
// Gets its hooks from the class above.
struct HookedHeir : Hooked {};
// Declares its hook where the frame loop cannot see it from outside.
struct PrivateUpdate : Component {
  std::string id;

 private:
  void Update() override { gCalls->push_back(id + ".update"); }
};
struct Hookless : Component {};
// Adds a hooked component to its object from inside its first Update.
struct Spawner : Component {
  bool done = false;
  void Update() override {
    if (done) return;
    done = true;
    gameObject().AddComponent<Hooked>()->id = "e";
  }
};

TEST(FrameHooks, EveryOverridingClassIsCalledInRegistrationOrderThroughCompaction) {
  std::vector<std::string> calls;
  gCalls = &calls;
  {
    SceneFixture f;
    GameObject* g = f.Create("g");
    g->AddComponent<Hookless>();
    g->AddComponent<Hooked>()->id = "a";
    g->AddComponent<PrivateUpdate>()->id = "b";
    g->AddComponent<Hookless>();
    g->AddComponent<HookedHeir>()->id = "c";
    // Enough short-lived components that destroying them packs the registry.
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 100; ++i) {
      crowd.push_back(f.Create("crowd"));
      crowd.back()->AddComponent<Hooked>()->id = "x";
      crowd.back()->AddComponent<Hookless>();
    }
    GameObject* late = f.Create("late");
    late->AddComponent<Hooked>()->id = "d";
    for (GameObject* c : crowd) f.scene().Destroy(c);
    f.Step();  // starts everything; the crowd goes at the end of this frame

    calls.clear();
    f.Step(3);  // three frames at 60 per second hold two or three physics steps
    std::vector<std::string> updates, lates, fixed;
    for (const std::string& c : calls) {
      if (c.ends_with(".update")) updates.push_back(c);
      if (c.ends_with(".late")) lates.push_back(c);
      if (c.ends_with(".fixed")) fixed.push_back(c);
    }
    const std::vector<std::string> frame = {"a.update", "b.update", "c.update", "d.update"};
    ASSERT_EQ(updates.size(), 12u);
    for (std::size_t i = 0; i < updates.size(); ++i) EXPECT_EQ(updates[i], frame[i % 4]);
    EXPECT_EQ(lates, (std::vector<std::string>{"a.late", "c.late", "d.late", "a.late", "c.late", "d.late", "a.late",
                                               "c.late", "d.late"}));
    ASSERT_FALSE(fixed.empty());
    ASSERT_EQ(fixed.size() % 3, 0u);
    for (std::size_t i = 0; i < fixed.size(); ++i) EXPECT_EQ(fixed[i], std::string(1, "acd"[i % 3]) + ".fixed");

    // One added while the frame runs has its hooks from the next frame on.
    g->AddComponent<Spawner>();
    calls.clear();
    f.Step();  // the spawner starts and spawns in its first Update
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "e.update"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "e.late"), 0);
    calls.clear();
    f.Step();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "e.update"), 1);
    EXPECT_EQ(calls.back(), "e.late");
  }
  gCalls = nullptr;
}

}  // namespace
}  // namespace rb
