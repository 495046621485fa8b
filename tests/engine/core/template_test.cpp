/*
 * Checks Instantiate, which copies a tree of objects, and the prototypes that LoadTemplate
 * supplies for it. A copy is built from the fields that the type registry knows, so the fixture
 * registers the component kinds before a test creates objects. References into the copied tree
 * must be turned to the copy and others kept. One component that cannot be copied makes the whole
 * copy fail with a single log line.
 */
#include <gtest/gtest.h>

#include "engine/core/instantiate.h"
#include "engine/core/log.h"
#include "engine/core/object_lookup.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "tests/support/probe.h"
#include "tests/support/test_host.h"

using namespace engine;
using testing_support::Probe;

namespace {

class CopyBase : public Behaviour {
public:
    int baseValue = 0;
};

/// Registered fields of its own and its base's, a field set through a setter, and state that
/// is not a field: a private pointer into itself and a plain member.
class CopyProbe : public CopyBase {
public:
    std::string label;
    Ref<SceneObject> target;
    int notAField = 0;
    int value() const { return value_; }
    void SetValue(int v) { value_ = v; }
    // After a plain memberwise copy, cache_ would still point at the original's label; the test
    // uses this to tell the two ways of copying apart.
    void CacheLabel() { cache_ = &label; }
    const std::string* cache() const { return cache_; }

private:
    int value_ = 0;
    const std::string* cache_ = nullptr;
};

// Registered with a setter and no getter, so its value cannot be read for a copy.
class SetOnly : public Behaviour {
public:
    void SetValue(int) {}
};

// Without a default constructor the registry has no way to make a new one for a copy.
class NeedsArgument : public Behaviour {
public:
    explicit NeedsArgument(int) {}
};

// RegisterCopyKinds leaves this kind out, so the registry has no fields for it.
class Unlisted : public Behaviour {};

// CopyBase comes before CopyProbe, since a kind registered ahead of its base gets none of the
// base's fields.
void RegisterCopyKinds() {
    TypeRegistry& r = TypeRegistry::Get();
    r.Component<CopyBase>("CopyBase").Field("baseValue", &CopyBase::baseValue);
    r.Component<CopyProbe, CopyBase>("CopyProbe")
        .Field("label", &CopyProbe::label)
        .Field("target", &CopyProbe::target)
        .Setter("value", &CopyProbe::SetValue, &CopyProbe::value);
    r.Component<SetOnly>("SetOnly").Setter("value", &SetOnly::SetValue);
    r.Component<NeedsArgument>("NeedsArgument");
}

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::RegisterProbe();
        RegisterCopyKinds();
        host = std::make_unique<testing_support::TestHost>(
            testing_support::TestHostOptions::WithAssets(OSTRELLE_TEST_FIXTURES "/scene"));
    }
    std::unique_ptr<testing_support::TestHost> host;
};

TEST_F(TemplateTest, ReferencesInsideTheCopyPointIntoTheCopy) {
    SceneObject* proto = Resources::LoadTemplate("UI/Widget");
    ASSERT_NE(proto, nullptr);
    SceneObject* copy = Instantiate(proto);
    auto* root = copy->GetComponent<Probe>();
    auto* knob = copy->FindChild("Knob")->GetComponent<Probe>();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(knob, nullptr);
    // The two probes point at each other, one through an object and one through a component, so
    // both kinds of reference must be remapped, down and up the tree.
    EXPECT_EQ(root->target.Get(), knob->sceneObject());
    EXPECT_EQ(knob->other.Get(), root);
    EXPECT_FALSE(root->target->isPrototype());
    EXPECT_FLOAT_EQ(knob->transform()->localPosition().y, 2);
    root->onPing.Invoke();
    EXPECT_EQ(knob->pings, 1) << "the event's listener was remapped to the copy";
    EXPECT_EQ(proto->FindChild("Knob")->GetComponent<Probe>()->pings, 0);
}

TEST_F(TemplateTest, ReferencesOutsideTheCopiedTreeAreKept) {
    auto* outside = SceneObject::Create("outside");
    auto* src = SceneObject::Create("src");
    auto* p = src->AddComponent<Probe>();
    // outside is not below src, so the copy has no counterpart for it.
    p->target = outside;
    SceneObject* copy = Instantiate(src);
    EXPECT_EQ(copy->GetComponent<Probe>()->target.Get(), outside);
    EXPECT_NE(copy, src);
}

TEST_F(TemplateTest, ThePrototypeNeverWakesAndIsFoundOnlyByTheAllObjectsLookup) {
    // The call record is static and shared between tests, so it is emptied first.
    Probe::Calls().clear();
    SceneObject* proto = Resources::LoadTemplate("UI/Widget");
    host->Step(2);
    EXPECT_TRUE(Probe::Calls().empty());
    EXPECT_FALSE(proto->activeInHierarchy());
    EXPECT_EQ(SceneObject::Find("Widget"), nullptr);
    EXPECT_TRUE(FindObjectsOfType<Probe>(true).empty());
    EXPECT_EQ(FindObjectsOfTypeAll<Probe>().size(), 2u);
    // One template is unloaded although it holds two probes. Its objects go with it, so proto must
    // not be used from here on.
    EXPECT_EQ(Resources::UnloadUnusedAssets(), 1);
    EXPECT_TRUE(FindObjectsOfTypeAll<Probe>().empty());
}

TEST_F(TemplateTest, AnInstanceUnderAParentWithTheActiveFlagOff) {
    auto* parent = SceneObject::Create("parent");
    parent->SetActive(false);
    // Cleared after the setup, so that what follows records the copy alone.
    Probe::Calls().clear();
    SceneObject* copy = Instantiate(Resources::LoadTemplate("UI/Widget"), parent);
    EXPECT_TRUE(Probe::Calls().empty()) << "an instance under an inactive parent does not wake";
    parent->SetActive(true);
    EXPECT_EQ(Probe::Calls().front(), "widget.Awake");
    EXPECT_EQ(copy->parent(), parent);
}

TEST_F(TemplateTest, CopyIsMadeFromRegisteredFieldsNotTheCopyConstructor) {
    SceneObject* src = SceneObject::Create("src");
    SceneObject* child = SceneObject::Create("child", src);
    auto* original = src->AddComponent<CopyProbe>();
    // Each value set here differs from a new component's, so a field that was not copied shows.
    original->baseValue = 7;
    original->label = "label";
    original->target = child;
    original->SetValue(3);
    original->notAField = 9;
    original->CacheLabel();
    original->SetEnabled(false);

    SceneObject* copy = Instantiate(src);
    ASSERT_NE(copy, nullptr);
    auto* c = copy->GetComponent<CopyProbe>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->baseValue, 7) << "the base kind's fields are copied";
    EXPECT_EQ(c->label, "label");
    EXPECT_EQ(c->value(), 3) << "a setter's field is copied through its getter";
    EXPECT_EQ(c->target.Get(), copy->FindChild("child")) << "references into the tree follow it";
    EXPECT_FALSE(c->enabled());
    EXPECT_EQ(c->notAField, 0) << "what is not a field starts as a new component's";
    EXPECT_EQ(c->cache(), nullptr) << "no private pointer into the original";
}

// add puts the uncopyable component on the child, and reason is the end of the message expected
// for it.
struct UncopyableCase {
    const char* name;
    std::function<void(SceneObject*)> add;
    const char* reason;
};

class UncopyableKinds : public TemplateTest,
                        public ::testing::WithParamInterface<UncopyableCase> {};

TEST_P(UncopyableKinds, KindThatCannotBeCopiedFailsLoudly) {
    SceneObject* root = SceneObject::Create("Root");
    // The root carries a copyable component, so a copy that gave up halfway would have something
    // to wake or leave behind.
    root->AddComponent<Probe>()->label = "root";
    GetParam().add(SceneObject::Create("Child", root));
    // Counted after the tree is built, so a leftover copy would show as one root more.
    const size_t roots = host->world().activeScene()->roots().size();
    Probe::Calls().clear();
    LogCapture cap;
    EXPECT_EQ(Instantiate(root), nullptr);
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0],
              std::string("error: Instantiate(): 'Root' is not copied: ") + GetParam().reason);
    EXPECT_EQ(host->world().activeScene()->roots().size(), roots) << "no half copy is left";
    EXPECT_TRUE(Probe::Calls().empty()) << "nothing woke";
}

// The last argument names each test after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Cases, UncopyableKinds,
    ::testing::Values(
        UncopyableCase{"SetOnlyField", [](SceneObject* o) { o->AddComponent<SetOnly>(); },
                       "the SetOnly of 'Child' cannot be copied: the field 'value' of SetOnly can "
                       "only be set, not copied"},
        UncopyableCase{"NoDefaultConstructor",
                       [](SceneObject* o) { o->AddComponent<NeedsArgument>(5); },
                       "the NeedsArgument of 'Child' cannot be copied: NeedsArgument has no "
                       "default constructor"},
        UncopyableCase{"UnregisteredKind", [](SceneObject* o) { o->AddComponent<Unlisted>(); },
                       "the (anonymous namespace)::Unlisted of 'Child' is not a registered kind"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
