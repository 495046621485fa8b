/*
 * Runs a test world one frame at a time and compares the callbacks its components log with the
 * expected sequence. Probe components append strings such as "p.Update" to one shared list; a test
 * sets up objects, clears the list where setup calls would get in the way, steps the host and
 * reads the list back. Other tests follow an object through a Ref to see when destruction takes
 * hold, or check the pose arithmetic of reparenting. The last test runs without the fixture,
 * because it needs a moment when no world exists.
 */
#include <gtest/gtest.h>

#include "engine/core/instantiate.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "tests/support/probe.h"
#include "tests/support/test_host.h"

using namespace engine;
using testing_support::Probe;

namespace {

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::RegisterProbe();
        host = std::make_unique<testing_support::TestHost>(
            testing_support::TestHostOptions::WithAssets(OSTRELLE_TEST_FIXTURES "/scene"));
        // The call list is static and outlives a test, so entries left by an earlier one must go
        // before anything is compared.
        Probe::Calls().clear();
    }
    Probe* MakeProbe(const std::string& label, SceneObject* parent = nullptr) {
        auto* p = SceneObject::Create(label, parent)->AddComponent<Probe>();
        p->label = label;  // set after Awake: the label shows from OnEnable on
        return p;
    }
    // Freed with the fixture after each test, so no world stays current for the test at the end
    // that asserts there is none.
    std::unique_ptr<testing_support::TestHost> host;
};

// Keeps the logged order. rfind from position 0 matches at the start of the string only, so
// "bad.Update" does not pick up "bad.LateUpdate".
std::vector<std::string> Only(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& c : Probe::Calls())
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

TEST_F(LifecycleTest, InstantiatedTemplateWakesInsideInstantiateAndStartsBeforeFirstUpdate) {
    SceneObject* proto = Resources::LoadTemplate("UI/Widget");
    ASSERT_NE(proto, nullptr);
    EXPECT_TRUE(Probe::Calls().empty()) << "a prototype never wakes";
    SceneObject* copy = Instantiate(proto);
    ASSERT_NE(copy, nullptr);
    // The label is already in the Awake entry, so the template's fields are set before the copy
    // wakes. Filtering by label leaves the order between widget and knob unchecked.
    EXPECT_EQ(Only("widget"), (std::vector<std::string>{"widget.Awake", "widget.OnEnable"}));
    EXPECT_EQ(Only("knob"), (std::vector<std::string>{"knob.Awake", "knob.OnEnable"}));
    host->Step();
    EXPECT_EQ(Only("widget"),
              (std::vector<std::string>{"widget.Awake", "widget.OnEnable", "widget.Start",
                                        "widget.Update", "widget.LateUpdate"}));
}

TEST_F(LifecycleTest,
       DeactivationCallsOnDisableForTheSubtreeAndReactivationOnEnableWithoutNewAwake) {
    Probe* parent = MakeProbe("p");
    Probe* child = MakeProbe("c", parent->sceneObject());
    // One frame gets Start out of the way, so that the lists below hold nothing but the effects of
    // SetActive.
    host->Step();
    Probe::Calls().clear();
    parent->sceneObject()->SetActive(false);
    EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"p.OnDisable", "c.OnDisable"}));
    EXPECT_FALSE(child->sceneObject()->activeInHierarchy());
    host->Step();
    EXPECT_EQ(Probe::Calls().size(), 2u) << "inactive objects get no Update";
    Probe::Calls().clear();
    parent->sceneObject()->SetActive(true);
    EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"p.OnEnable", "c.OnEnable"}));
}

TEST_F(LifecycleTest, DisabledBehaviourIsNotUpdatedAndStartWaitsUntilEnabled) {
    auto* o = SceneObject::Create("o");
    auto* p = o->AddComponent<Probe>();
    p->label = "p";
    // Disabled before any frame has run, so Start is still owed when the behaviour is enabled
    // again.
    p->SetEnabled(false);
    Probe::Calls().clear();
    host->Step(2);
    EXPECT_TRUE(Probe::Calls().empty());
    p->SetEnabled(true);
    host->Step();
    EXPECT_EQ(Probe::Calls(),
              (std::vector<std::string>{"p.OnEnable", "p.Start", "p.Update", "p.LateUpdate"}));
}

TEST_F(LifecycleTest, AnExceptionInOneUpdateEndsOnlyThatCall) {
    Probe* bad = MakeProbe("bad");
    Probe* good = MakeProbe("good");
    bad->throwInUpdate = true;
    LogCapture cap;
    host->Step(2);
    EXPECT_EQ(Only("good.Update").size(), 2u);
    EXPECT_EQ(Only("bad.Update").size(), 2u) << "the next frame calls it again";
    EXPECT_EQ(Only("bad.LateUpdate").size(), 2u);
    EXPECT_EQ(cap.Count("Probe.Update on 'bad' threw: boom"), 2);
    // Two frames with one throw each; a throw from any other callback would raise the count.
    EXPECT_EQ(host->world().exceptionCount(), 2);
    EXPECT_TRUE(good->isActiveAndEnabled());
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrameAndClearsRefs) {
    Probe* p = MakeProbe("p");
    Ref<SceneObject> ref(p->sceneObject());
    host->Step();
    Destroy(p->sceneObject());
    EXPECT_TRUE(ref) << "still there until the frame ends";
    host->Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(Only("p.OnDestroy").size(), 1u);
}

TEST_F(LifecycleTest, DestroyOwnObjectInsideUpdate) {
    struct SelfDestroyer : Behaviour {
        void Update() override { DestroyImmediate(sceneObject()); }
    };
    auto* o = SceneObject::Create("self");
    o->AddComponent<SelfDestroyer>();
    // Created after the object that removes itself mid-update; two updates in two frames show that
    // the removal did not make the loop skip it.
    MakeProbe("after");
    Ref<SceneObject> ref(o);
    host->Step(2);
    EXPECT_FALSE(ref);
    EXPECT_EQ(Only("after.Update").size(), 2u);
}

TEST_F(LifecycleTest, SetParentKeepsTheWorldPoseWhenAsked) {
    auto* a = SceneObject::Create("a");
    a->transform()->SetLocalPosition({10, 0, 0});
    a->transform()->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    a->transform()->SetLocalScale({2, 2, 2});
    auto* b = SceneObject::Create("b");
    b->transform()->SetLocalPosition({1, 2, 3});
    // The local pose is recomputed: (1,2,3) less (10,0,0) is (-9,2,3), turned back 90 about y is
    // (-3,2,-9), halved is (-1.5,1,-4.5). Local scale becomes 0.5 to cancel the parent's 2.
    b->SetParent(a, true);
    const Vector3 p = b->transform()->position();
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, 3, 1e-4);
    EXPECT_NEAR(b->transform()->lossyScale().x, 1, 1e-5);
    auto* c = SceneObject::Create("c");
    c->transform()->SetLocalPosition({1, 0, 0});
    // Local values stay as they are, so the object moves: (1,0,0) doubles to (2,0,0), turns to
    // (0,0,-2) and lands at (10,0,-2).
    c->SetParent(a, false);
    const Vector3 q = c->transform()->position();  // (1,0,0) turned 90 about y, doubled, moved
    EXPECT_NEAR(q.x, 10, 1e-4);
    EXPECT_NEAR(q.z, -2, 1e-4);
    c->SetSiblingIndex(0);
    EXPECT_EQ(a->GetChild(0), c);
    EXPECT_EQ(c->GetSiblingIndex(), 0);
}

}  // namespace

// Something asked for between runs (a lazily made instance, say) is made with no world to hold
// it; the next world must not find it alive and take it for its own.
TEST(DiscardedObjects, AnObjectMadeWithNoWorldRunningIsGoneWhenTheNextWorldStarts) {
    ASSERT_EQ(World::Current(), nullptr);
    Ref<SceneObject> discarded;
    {
        LogCapture log;
        discarded = SceneObject::Create("Between runs");
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("'Between runs' is discarded"), std::string::npos);
    }
    // Still good to use where it was handed out, until a world begins.
    ASSERT_TRUE(discarded);
    EXPECT_EQ(discarded->name(), "Between runs");
    // Constructing the world is what ends the discarded object; no frame has to run.
    World world;
    EXPECT_FALSE(discarded);
    EXPECT_EQ(SceneObject::Find("Between runs"), nullptr);
}
