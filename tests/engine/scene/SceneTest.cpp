#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SceneFixture.h"

namespace rb {
namespace {

using test::SceneFixture;

// Records every hook it receives into a shared journal.
struct Journal {
  std::vector<std::string> lines;
  void Add(const std::string& who, const char* what) { lines.push_back(who + "." + what); }
  int Count(const std::string& line) const {
    int n = 0;
    for (auto& l : lines) n += l == line;
    return n;
  }
  int IndexOf(const std::string& line) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line) return static_cast<int>(i);
    return -1;
  }
};

class Recorder : public Component {
 public:
  Journal* journal = nullptr;
  std::string tag;
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const char* what) {
    if (journal) journal->Add(tag, what);
  }
};

// Fields are set before AddComponent returns only for components added inside a template
// build; elsewhere Awake runs at once, so the journal goes in through the constructor.
class JournalRecorder : public Recorder {
 public:
  JournalRecorder(Journal* j, std::string t) {
    journal = j;
    tag = std::move(t);
  }
};

TEST(SceneHooks, RunInEngineOrderAcrossAFrame) {
  Journal j;  // outlives the scene, whose teardown still reports hooks
  SceneFixture f;
  GameObject* g = f.Create("a");
  g->AddComponent<JournalRecorder>(&j, "a");
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  f.Step();
  // One frame of 1/60 s at a 0.02 s physics step takes no physics step yet.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
  f.Step(2);
  EXPECT_EQ(j.Count("a.Start"), 1);
  EXPECT_EQ(j.Count("a.FixedUpdate"), 2);  // 3/60 s of game time holds two 0.02 s steps
  EXPECT_LT(j.IndexOf("a.FixedUpdate"), static_cast<int>(j.lines.size()) - 2);
  const int firstFixed = j.IndexOf("a.FixedUpdate");
  EXPECT_EQ(j.lines[static_cast<std::size_t>(firstFixed) + 1], "a.Update");
}

TEST(SceneHooks, InactiveObjectWaitsForActivationAndDisableStopsUpdates) {
  Journal j;  // outlives the scene, whose teardown still reports hooks
  SceneFixture f;
  GameObject* parent = f.Create("parent");
  parent->SetActive(false);
  GameObject* child = f.Create("child", &parent->transform());
  child->AddComponent<JournalRecorder>(&j, "c");
  f.Step();
  EXPECT_TRUE(j.lines.empty());
  parent->SetActive(true);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  f.Step();
  EXPECT_EQ(j.Count("c.Update"), 1);
  child->GetComponent<JournalRecorder>()->SetEnabled(false);
  EXPECT_EQ(j.lines.back(), "c.OnDisable");
  f.Step();
  EXPECT_EQ(j.Count("c.Update"), 1);
}

TEST(SceneDestroy, HappensAtEndOfFrameAndRefsReadEmpty) {
  Journal j;  // outlives the scene, whose teardown still reports hooks
  SceneFixture f;
  GameObject* g = f.Create("doomed");
  GameObject* child = f.Create("child", &g->transform());
  auto* rec = child->AddComponent<JournalRecorder>(&j, "c");
  Ref<GameObject> refObject(g);
  Ref<JournalRecorder> refChildComponent(rec);
  f.Step();

  // A component that destroys the object during its Update still sees it for the rest of the frame.
  struct Killer : Component {
    Ref<GameObject> victim;
    bool sawAliveAfterDestroy = false;
    void Update() override {
      if (!victim) return;
      Destroy(victim.get());
      sawAliveAfterDestroy = static_cast<bool>(victim);
    }
  };
  auto* killer = f.Create("killer")->AddComponent<Killer>();
  killer->victim = refObject;
  f.Step();
  EXPECT_TRUE(killer->sawAliveAfterDestroy);
  EXPECT_FALSE(refObject);
  EXPECT_FALSE(refChildComponent);
  EXPECT_EQ(refChildComponent.get(), nullptr);
  EXPECT_EQ(j.Count("c.OnDisable"), 1);
  EXPECT_EQ(j.Count("c.OnDestroy"), 1);
  EXPECT_GT(j.IndexOf("c.OnDestroy"), j.IndexOf("c.OnDisable"));
  EXPECT_EQ(f.scene().Find("child"), nullptr);
}

TEST(SceneDestroy, ImmediateAndDelayedForms) {
  SceneFixture f;
  GameObject* now = f.Create("now");
  Ref<GameObject> nowRef(now);
  f.scene().DestroyImmediate(now);
  EXPECT_FALSE(nowRef);

  Ref<GameObject> later(f.Create("later"));
  Destroy(later.get(), 0.5f);
  f.Step(29);  // 29/60 s < 0.5 s
  EXPECT_TRUE(later);
  f.Step(2);
  EXPECT_FALSE(later);
}

TEST(SceneTransform, ReparentingKeepsWorldPlacement) {
  SceneFixture f;
  GameObject* a = f.Create("a");
  a->transform().SetPosition({1, 2, 3});
  a->transform().SetRotation(Quaternion::Euler(0, 90, 0));
  a->transform().SetLocalScale({2, 2, 2});
  GameObject* b = f.Create("b");
  b->transform().SetPosition({5, 0, 0});
  b->transform().SetParent(&a->transform());
  Vector3 p = b->transform().position();
  EXPECT_NEAR(p.x, 5, 1e-4);
  EXPECT_NEAR(p.y, 0, 1e-4);
  EXPECT_NEAR(p.z, 0, 1e-4);
  Vector3 s = b->transform().lossyScale();
  EXPECT_NEAR(s.x, 1, 1e-4);
  // Local offset in the parent's frame: (4,-2,-3) rotated back by -90 about Y, halved.
  Vector3 back = a->transform().TransformPoint(b->transform().localPosition());
  EXPECT_NEAR(back.x, 5, 1e-4);
  EXPECT_EQ(a->transform().childCount(), 1);
  EXPECT_EQ(a->transform().Find("b"), &b->transform());
}

TEST(SceneTemplate, TwoCopiesAreIndependentAndReferencesPointInside) {
  SceneFixture f;
  struct Holder : Component {
    Ref<GameObject> hand;
    int awakeSawHand = -1;
    void Awake() override { awakeSawHand = hand ? 1 : 0; }
  };
  Template fighter("Fighter", [](GameObject& root) {
    GameObject* hand = root.scene().CreateObject("Hand", &root.transform());
    hand->transform().SetLocalPosition({0, 1, 0});
    root.AddComponent<Holder>()->hand = hand;
  });
  GameObject* a = fighter.Instantiate({0, 0, 0}, Quaternion::Identity());
  GameObject* b = fighter.Instantiate({10, 0, 0}, Quaternion::Identity());
  auto* ha = a->GetComponent<Holder>();
  auto* hb = b->GetComponent<Holder>();
  EXPECT_EQ(ha->awakeSawHand, 1);  // Awake runs after the whole copy is built
  EXPECT_EQ(ha->hand->transform().parent(), &a->transform());
  EXPECT_EQ(hb->hand->transform().parent(), &b->transform());
  hb->hand->transform().SetLocalPosition({0, 5, 0});
  EXPECT_NEAR(ha->hand->transform().position().y, 1, 1e-5);
  EXPECT_NEAR(hb->hand->transform().position().x, 10, 1e-5);

  // A copy of a copy rebuilds from the same template.
  GameObject* c = Instantiate(b);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->GetComponent<Holder>()->hand.get(), hb->hand.get());
  EXPECT_NEAR(c->transform().position().x, 10, 1e-5);
}

TEST(SceneTemplate, CopyOfInactiveOriginalStaysAsleep) {
  Journal j;  // outlives the scene, whose teardown still reports hooks
  SceneFixture f;
  Template coin("Coin", [&](GameObject& root) { root.AddComponent<JournalRecorder>(&j, "coin"); });
  GameObject* original = coin.Instantiate();
  original->SetActive(false);
  j.lines.clear();
  GameObject* copy = Instantiate(original);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_TRUE(j.lines.empty());
  copy->SetActive(true);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"coin.Awake", "coin.OnEnable"}));
}

}  // namespace
}  // namespace rb
