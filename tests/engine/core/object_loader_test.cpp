/*
 * Builds small object trees from inline JSON and checks how references resolve and how load errors
 * read. The reference tests share an input with two probes on one object and a User whose extra
 * fields the case supplies, so a table row shows one reference or one mistake. Build returns the
 * error text and leaves the created objects in `built`, which owns them. Expected messages start
 * with the file name and the JSON path of the fault.
 */
#include "engine/core/object_loader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/test_host.h"

using namespace engine;
using testing_support::Probe;

namespace {

/// An object "Two" with two probes, and an object "User" whose probe's fields are `fields`.
Json TwoProbesAndAUser(const std::string& fields) {
    // `fields` is pasted into the JSON text as it stands, so it has to be complete "key": value
    // pairs without a trailing comma.
    return Json::parse(R"([
        {"name": "Two", "id": "two",
         "components": [{"type": "Probe", "label": "first"}, {"type": "Probe", "label": "second"}]},
        {"name": "User", "components": [{"type": "Probe", "label": "user", )" +
                       fields + R"(}]}
    ])");
}

class ObjectLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::RegisterProbe();
        host = std::make_unique<testing_support::TestHost>();
    }
    /// Builds the objects; the error text, or "" on success.
    std::string Build(const Json& data) {
        // Frees the objects of the previous case, so positions in `built` refer to this load
        // alone.
        built.clear();
        auto error = ObjectLoader::Build(data, "inline.json", "/objects", built);
        return error.value_or("");
    }
    // User is the second object in the array. at() throws if there are fewer than two objects, so
    // tests assert on Build's result first.
    Probe* UserProbe() { return built.at(1)->GetComponent<Probe>(); }
    std::unique_ptr<testing_support::TestHost> host;
    std::vector<std::unique_ptr<SceneObject>> built;
};

TEST_F(ObjectLoaderTest, ReferenceIndexPicksAmongComponentsOfTheKind) {
    // Without an index the first match is taken. Without a component name the field itself sets
    // the kind, here a Probe.
    const struct {
        const char* ref;
        const char* label;
    } cases[] = {
        {R"({"ref": "two", "component": "Probe", "index": 1})", "second"},
        {R"({"ref": "two", "component": "Probe", "index": 0})", "first"},
        {R"({"ref": "two", "component": "Probe"})", "first"},
        {R"({"ref": "two", "index": 1})", "second"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Build(TwoProbesAndAUser(std::string(R"("other": )") + c.ref)), "") << c.ref;
        ASSERT_TRUE(UserProbe()->other) << c.ref;
        EXPECT_EQ(UserProbe()->other->label, c.label) << c.ref;
    }
    ASSERT_EQ(
        Build(TwoProbesAndAUser(
            R"("onPing": [{"ref": "two", "component": "Probe", "index": 1, "method": "Ping"}])")),
        "");
    UserProbe()->onPing.Invoke();
    auto probes = built.at(0)->GetComponents<Probe>();
    EXPECT_EQ(probes[0]->pings, 0);
    EXPECT_EQ(probes[1]->pings, 1) << "a call names the second probe the same way";
}

TEST_F(ObjectLoaderTest, BadReferenceIndexIsALoadErrorNamingFileAndPath) {
    // User is object 1 and its probe is component 0, which gives the common path. An index has to
    // be a number of 0 or more: the string "1" and -1 are refused alike. Where the object itself
    // is meant, even index 0 is refused.
    const struct {
        const char* fields;
        const char* error;
    } cases[] = {
        {R"("other": {"ref": "two", "component": "Probe", "index": 2})",
         "inline.json: /objects/1/components/0/other/index: object 'Two' has 2 Probe; index 2 is "
         "out of range"},
        {R"("other": {"ref": "two", "index": 5})",
         "inline.json: /objects/1/components/0/other/index: object 'Two' has 2 components of the "
         "expected kind; index 5 is out of range"},
        {R"("other": {"ref": "two", "component": "Probe", "index": -1})",
         "inline.json: /objects/1/components/0/other/index: expected a component index (0 or "
         "more)"},
        {R"("other": {"ref": "two", "index": "1"})",
         "inline.json: /objects/1/components/0/other/index: expected a component index (0 or "
         "more)"},
        {R"("target": {"ref": "two", "index": 0})",
         "inline.json: /objects/1/components/0/target/index: a reference to an object takes no "
         "index"},
        {R"("other": {"ref": "two", "idx": 1})",
         "inline.json: /objects/1/components/0/other/idx: unknown key 'idx' in a reference (ref, "
         "component, index)"},
        {R"("onPing": [{"ref": "two", "component": "Probe", "index": 3, "method": "Ping"}])",
         "inline.json: /objects/1/components/0/onPing/0/index: object 'Two' has 2 Probe; index 3 "
         "is out of range"},
        {R"("onPing": [{"ref": "two", "index": 1, "method": "SetActive", "arg": false}])",
         "inline.json: /objects/1/components/0/onPing/0/index: a call on the object itself takes "
         "no index"},
    };
    for (const auto& c : cases) EXPECT_EQ(Build(TwoProbesAndAUser(c.fields)), c.error) << c.fields;
}

TEST_F(ObjectLoaderTest, ObjectsNestedTooDeepAreALoadError) {
    // A chain of `depth` objects, each the only child of the one above.
    auto chain = [](int depth) {
        // Both loops start at 1, so they wrap the leaf in depth - 1 parents: a depth of 3 gives
        // two parents and the leaf.
        std::string text;
        for (int i = 1; i < depth; ++i) text += R"({"name": "N", "children": [)";
        text += R"({"name": "Leaf"})";
        for (int i = 1; i < depth; ++i) text += "]}";
        return Json::parse("[" + text + "]");
    };
    ASSERT_EQ(Build(chain(ObjectLoader::kMaxDepth)), "");
    int depth = 0;
    for (const SceneObject* o = built.at(0).get(); o; o = o->GetChild(0)) ++depth;
    EXPECT_EQ(depth, ObjectLoader::kMaxDepth);

    // The error names the first object past the limit: 128 child steps below the root object lead
    // to level 129. The chain of 50000 is refused at the same place, so its path is the same.
    std::string path = "/objects/0";
    for (int i = 1; i < ObjectLoader::kMaxDepth + 1; ++i) path += "/children/0";
    EXPECT_EQ(Build(chain(ObjectLoader::kMaxDepth + 1)),
              "inline.json: " + path + ": objects are nested more than 128 levels deep");
    // Far deeper (the stack would overflow building it) is the same error, not a crash.
    EXPECT_EQ(Build(chain(50000)),
              "inline.json: " + path + ": objects are nested more than 128 levels deep");
}

TEST_F(ObjectLoaderTest, AnErrorQuotingTheFileStaysOnOneLine) {
    // The JSON escape puts a real newline, byte 0x0a, into the key; the message writes it out as
    // \x0a in both the path and the quoted key.
    EXPECT_EQ(Build(Json::parse(R"([{"name": "A", "na\nme": 1}])")),
              "inline.json: /objects/0/na\\x0ame: unknown key 'na\\x0ame'");
}

}  // namespace
