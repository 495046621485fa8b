/*
 * Checks the lookup of marker components, which carry a text message, below a given object. The
 * fixture builds the small tree drawn below, with one component per message and one inactive
 * branch. GetList returns the markers in hierarchy order, optionally limited to one message, and
 * Get returns the first match. Names turns markers into "object:message" strings, so order and
 * content are compared in one step.
 */
#include "app/ui/vorlent_marking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "tests/support/test_host.h"

namespace {

// Root            "a"
//   Hidden        (inactive) "b"
//     Deep        "a", "A"
//   Late          "a"
//   Plain
class VorlentMarkingTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = Object("Root", nullptr, {"a"});
        hidden = Object("Hidden", root, {"b"});
        Object("Deep", hidden, {"a", "A"});
        Object("Late", root, {"a"});
        plain = Object("Plain", root, {});
        // Done after the branch is complete, so both Hidden and its child Deep are inactive when
        // the lookups run.
        hidden->SetActive(false);
    }
    engine::SceneObject* Object(const std::string& name, engine::SceneObject* parent,
                                std::vector<std::string> messages) {
        engine::SceneObject* o = host.MakeObject(name, parent);
        // One component per message, in the given order; Deep has two, which lets the tests check
        // the order within a single object.
        for (auto& m : messages) o->AddComponent<VorlentMarking>()->Message = m;
        return o;
    }
    /// "<object>:<message>" of each marker, in order.
    static std::vector<std::string> Names(const std::vector<VorlentMarking*>& markers) {
        std::vector<std::string> out;
        for (auto* m : markers) out.push_back(m->objectName() + ":" + m->Message);
        return out;
    }

    testing_support::TestHost host;
    engine::SceneObject* root = nullptr;
    engine::SceneObject* hidden = nullptr;
    engine::SceneObject* plain = nullptr;
};

// The order is depth first with the parent before its children: Deep comes before Late because it
// hangs under Hidden, the earlier child of Root. The object passed in counts too, so a search from
// Hidden starts with its own marker.
TEST_F(VorlentMarkingTest, GetListGivesEveryMarkerInHierarchyOrderInactiveOnesIncluded) {
    EXPECT_EQ(Names(VorlentMarking::GetList(root)),
              (std::vector<std::string>{"Root:a", "Hidden:b", "Deep:a", "Deep:A", "Late:a"}));
    EXPECT_EQ(Names(VorlentMarking::GetList(hidden)),
              (std::vector<std::string>{"Hidden:b", "Deep:a", "Deep:A"}));
    EXPECT_TRUE(VorlentMarking::GetList(plain).empty());
}

// One search, with the results expected from both Get and the filtering GetList, so that the two
// cannot drift apart.
struct Lookup {
    const char* target;
    const char* message;
    const char* first;             // the marker Get finds ("" for none)
    std::vector<std::string> all;  // what GetList with the message gives
};

// The match is on the whole text with case: "A" skips Root and finds the second marker of Deep,
// and "a " with a trailing space finds nothing. An empty message finds nothing here because no
// marker in this tree has one; it does not stand for any message.
TEST_F(VorlentMarkingTest, LookupsByMessageCompareExactlyAndKeepTheOrder) {
    const Lookup cases[] = {
        {"Root", "a", "Root:a", {"Root:a", "Deep:a", "Late:a"}},
        {"Root", "A", "Deep:A", {"Deep:A"}},
        {"Root", "b", "Hidden:b", {"Hidden:b"}},
        {"Hidden", "a", "Deep:a", {"Deep:a"}},
        {"Root", "a ", "", {}},
        {"Root", "", "", {}},
        {"Plain", "a", "", {}},
    };
    for (const Lookup& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " / '" + c.message + "'");
        // Root is handled apart because Find searches below root's transform and would not return
        // root itself.
        engine::SceneObject* target = std::string(c.target) == "Root"
                                          ? root
                                          : root->transform()->Find(c.target)->sceneObject();
        VorlentMarking* found = VorlentMarking::Get(target, c.message);
        // No marker is written as an empty string, matching the table's way of saying none.
        EXPECT_EQ(found ? found->objectName() + ":" + found->Message : "", c.first);
        EXPECT_EQ(Names(VorlentMarking::GetList(target, c.message)), c.all);
    }
}

TEST_F(VorlentMarkingTest, AnEmptyMessageIsAMessageLikeAnyOther) {
    // The message is left at its default, and the search for "" below has to find this marker, so
    // the default is empty.
    auto* unnamed = plain->AddComponent<VorlentMarking>();
    EXPECT_EQ(VorlentMarking::Get(root, ""), unnamed);
    EXPECT_EQ(VorlentMarking::GetList(root, "").size(), 1u);
}

// A null target gives null or an empty list instead of a crash, and each call logs a message.
TEST_F(VorlentMarkingTest, NoTargetFindsNothingAndSaysSo) {
    engine::LogCapture log;
    EXPECT_EQ(VorlentMarking::Get(nullptr, "a"), nullptr);
    EXPECT_TRUE(VorlentMarking::GetList(nullptr).empty());
    EXPECT_TRUE(VorlentMarking::GetList(nullptr, "a").empty());
    EXPECT_EQ(log.Count("VorlentMarking::Get(): no target object"), 1);
    // Two, because the form with a message and the form without one log the same text.
    EXPECT_EQ(log.Count("VorlentMarking::GetList(): no target object"), 2);
}

}  // namespace
