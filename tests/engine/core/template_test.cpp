#include <gtest/gtest.h>

#include "engine/core/instantiate.h"
#include "engine/core/object_lookup.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "tests/support/probe.h"
#include "tests/support/test_host.h"

using namespace engine;
using testing_support::Probe;

namespace {

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::RegisterProbe();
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
    p->target = outside;
    SceneObject* copy = Instantiate(src);
    EXPECT_EQ(copy->GetComponent<Probe>()->target.Get(), outside);
    EXPECT_NE(copy, src);
}

TEST_F(TemplateTest, ThePrototypeNeverWakesAndIsFoundOnlyByTheAllObjectsLookup) {
    Probe::Calls().clear();
    SceneObject* proto = Resources::LoadTemplate("UI/Widget");
    host->Step(2);
    EXPECT_TRUE(Probe::Calls().empty());
    EXPECT_FALSE(proto->activeInHierarchy());
    EXPECT_EQ(SceneObject::Find("Widget"), nullptr);
    EXPECT_TRUE(FindObjectsOfType<Probe>(true).empty());
    EXPECT_EQ(FindObjectsOfTypeAll<Probe>().size(), 2u);
    EXPECT_EQ(Resources::UnloadUnusedAssets(), 1);
    EXPECT_TRUE(FindObjectsOfTypeAll<Probe>().empty());
}

TEST_F(TemplateTest, AnInstanceUnderAParentWithTheActiveFlagOff) {
    auto* parent = SceneObject::Create("parent");
    parent->SetActive(false);
    Probe::Calls().clear();
    SceneObject* copy = Instantiate(Resources::LoadTemplate("UI/Widget"), parent);
    EXPECT_TRUE(Probe::Calls().empty()) << "an instance under an inactive parent does not wake";
    parent->SetActive(true);
    EXPECT_EQ(Probe::Calls().front(), "widget.Awake");
    EXPECT_EQ(copy->parent(), parent);
}

}  // namespace
