/*
 * Drives scene loading and unloading frame by frame on a test host and checks what scripts can see
 * in between. The fixture starts each of its tests with scene A live; further scenes come from the
 * fixture folder, mostly added beside A, and the host is stepped until the operation handle
 * reports the end. A failed load also ends its operation, so tests of errors look at failed() and
 * the captured log as well as isDone(). Two tests write scene files of their own, to get a slow
 * one and malformed ones.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine/core/arriving_files.h"
#include "engine/core/log.h"
#include "engine/core/object_lookup.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "tests/support/probe.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host.h"

using namespace engine;

namespace {

class SceneManagerTest : public ::testing::Test {
protected:
    // A component type that is not registered makes a scene fail to load, so Probe is registered
    // before A is read, and the host with its asset folder is there before the load.
    void SetUp() override {
        testing_support::RegisterProbe();
        host = std::make_unique<testing_support::TestHost>(
            testing_support::TestHostOptions::WithAssets(OSTRELLE_TEST_FIXTURES "/scene"));
        ASSERT_TRUE(SceneManager::LoadScene("A"));
    }
    std::unique_ptr<testing_support::TestHost> host;
};

// A scene that takes a while to read, so that a load looking once at its file finds it unread.
std::filesystem::path WriteSlowSceneAssets(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "scenes");
    std::ofstream out(root / "scenes" / "Slow.json");
    out << "{\"objects\": [";
    for (int i = 0; i < 20000; ++i)
        out << (i ? "," : "") << "{\"name\": \"O" << i << "\", \"components\": []}";
    out << "]}";
    return root;
}

TEST(SceneManagerRepeatableLoads, AnAsynchronousLoadTakesTheSameFramesHoweverLongTheFileTakes) {
    const testing_support::TemporaryFolder folder("slow-scene");
    const std::filesystem::path root = WriteSlowSceneAssets(folder);
    for (const bool repeatable : {false, true}) {
        testing_support::TestHost host(testing_support::TestHostOptions::WithAssets(root));
        // The setting is static and outlives the host, hence the reset at the end of the pass. The
        // ASSERT below can leave early only in the pass where the flag is already false.
        SceneManager::SetRepeatableLoads(repeatable);
        AsyncOperation op = SceneManager::LoadSceneAsync("Slow", LoadSceneMode::Additive);
        // Exactly one step: with repeatable loads the whole load must fit in it, however long the
        // 20000 objects take to read. Without them the same step must return while the file is
        // still being read.
        host.Step();
        if (repeatable) {
            EXPECT_TRUE(op.isDone()) << "waited for its file in its first step";
            EXPECT_TRUE(SceneManager::GetSceneByName("Slow").IsValid());
        } else {
            EXPECT_FALSE(op.isDone()) << "the file is still being read: the frame goes on";
            ASSERT_TRUE(host.RunUntil([&] { return op.isDone(); }, 600));
        }
        SceneManager::SetRepeatableLoads(false);
    }
}

TEST_F(SceneManagerTest, AdditiveLoadWithActivationWithheldStopsAtNinetyPercentUntilGranted) {
    AsyncOperation op = SceneManager::LoadSceneAsync("B", LoadSceneMode::Additive);
    op.SetAllowSceneActivation(false);
    ASSERT_TRUE(host->RunUntil([&] { return op.progress() >= 0.9f; }, 120));
    // More frames after reaching 0.9 show that the load is held there, not just passing through.
    host->Step(5);
    EXPECT_FLOAT_EQ(op.progress(), 0.9f);
    EXPECT_FALSE(op.isDone());
    EXPECT_FALSE(SceneManager::GetSceneByName("B").IsValid());
    op.SetAllowSceneActivation(true);
    // One step after the grant is enough: the file was read while activation was withheld, so only
    // going live is left.
    host->Step();
    EXPECT_TRUE(op.isDone());
    EXPECT_FLOAT_EQ(op.progress(), 1.0f);
    EXPECT_TRUE(SceneManager::GetSceneByName("B").IsValid());
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "A")
        << "the active scene changes only when set";
    ASSERT_TRUE(SceneManager::SetActiveScene(SceneManager::GetSceneByName("B")));
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "B");
}

TEST_F(SceneManagerTest, UnloadByNameAndByHandleEmptiesTheHandleName) {
    // The second pass loads B again after the first has unloaded it, so the test also shows that
    // an unloaded scene can come back under its name.
    for (bool byHandle : {false, true}) {
        auto load = SceneManager::LoadSceneAsync("B", LoadSceneMode::Additive);
        ASSERT_TRUE(host->RunUntil([&] { return load.isDone(); }, 120));
        SceneHandle b = SceneManager::GetSceneByName("B");
        ASSERT_EQ(b.name(), "B");
        ASSERT_NE(SceneObject::Find("RootB"), nullptr);
        AsyncOperation un =
            byHandle ? SceneManager::UnloadSceneAsync(b) : SceneManager::UnloadSceneAsync("B");
        ASSERT_TRUE(host->RunUntil([&] { return un.isDone(); }, 10));
        // The handle was taken while B was live and is kept past the unload; it must turn invalid
        // and answer with an empty name.
        EXPECT_FALSE(b.IsValid());
        EXPECT_EQ(b.name(), "");
        EXPECT_EQ(SceneObject::Find("RootB"), nullptr);
    }
}

TEST_F(SceneManagerTest, ObjectsMarkedToSurviveOutliveSceneChanges) {
    SceneObject* keeper = SceneObject::Find("Keeper");
    ASSERT_NE(keeper, nullptr);
    DontDestroyOnLoad(keeper);
    // The check after both scene changes goes through this Ref, since the raw pointer would dangle
    // if the object had been destroyed.
    Ref<SceneObject> ref(keeper);
    auto toB = SceneManager::LoadSceneAsync("B", LoadSceneMode::Single);
    ASSERT_TRUE(host->RunUntil([&] { return toB.isDone(); }, 120));
    EXPECT_FALSE(SceneManager::GetSceneByName("A").IsValid());
    auto toA = SceneManager::LoadSceneAsync("A", LoadSceneMode::Single);
    ASSERT_TRUE(host->RunUntil([&] { return toA.isDone(); }, 120));
    EXPECT_TRUE(ref);
    EXPECT_EQ(ref->scene()->name(), "DontDestroyOnLoad");
    // Reloading A creates its Keeper afresh and does not recognise the surviving one, so two
    // probes carry the label.
    int keepers = 0;
    for (auto* p : FindObjectsOfType<testing_support::Probe>())
        if (p->label == "keeper") ++keepers;
    EXPECT_EQ(keepers, 2) << "the kept one and the reloaded scene's own";
}

TEST_F(SceneManagerTest, LookupsSeeActiveObjectsOfEveryLoadedSceneAndInactiveOnesOnRequest) {
    EXPECT_EQ(SceneObject::Find("ChildA"), nullptr) << "inactive";
    EXPECT_EQ(SceneObject::Find("RootA/ChildA"), nullptr) << "inactive, by path";
    EXPECT_NE(SceneObject::Find("RootA"), nullptr);
    // FindChild on a parent does return the inactive child that the global Find above passes over.
    EXPECT_EQ(SceneObject::Find("RootA")->FindChild("ChildA")->name(), "ChildA");
    auto load = SceneManager::LoadSceneAsync("B", LoadSceneMode::Additive);
    ASSERT_TRUE(host->RunUntil([&] { return load.isDone(); }, 120));
    EXPECT_NE(SceneObject::Find("RootB"), nullptr);
    // The two scenes hold three probes in all. With RootB switched off, the plain search gives two
    // and the search that includes inactive objects gives all three.
    SceneObject::Find("RootB")->SetActive(false);
    EXPECT_EQ(FindObjectsOfType<testing_support::Probe>().size(), 2u);
    EXPECT_EQ(FindObjectsOfType<testing_support::Probe>(true).size(), 3u);
}

TEST_F(SceneManagerTest, AFileWithAnUnknownTypeFailsNamingFileAndJsonPath) {
    LogCapture cap;
    EXPECT_FALSE(SceneManager::LoadScene("BadType", LoadSceneMode::Additive));
    // The failure is logged once. Indices in the path count from 0:
    // /objects/1/children/0/components/1 is the second component of the first child of the second
    // object.
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_NE(cap.lines()[0].find("scenes/BadType.json: /objects/1/children/0/components/1/type: "
                                  "unknown component type 'NoSuchThing'"),
              std::string::npos)
        << cap.lines()[0];
    EXPECT_FALSE(SceneManager::GetSceneByName("BadType").IsValid());
}

TEST_F(SceneManagerTest, ALoadOfASceneStillOnItsWayWaitsForItAndSaysSoWhileOthersGoOn) {
    // Announced before the load starts, so that the load finds B.json marked as on its way even
    // though the fixture file is already there.
    ArrivingFiles::Expect(Resources::root() / "scenes" / "B.json");
    AsyncOperation later = SceneManager::LoadSceneAsync("B", LoadSceneMode::Additive);
    // BadType serves as the other scene because its load ends in failure and adds nothing; only
    // its reaching isDone() matters here.
    AsyncOperation now = SceneManager::LoadSceneAsync("BadType", LoadSceneMode::Additive);
    ASSERT_TRUE(host->RunUntil([&] { return now.isDone(); }, 60)) << "another scene is not held";
    host->Step(30);
    EXPECT_FALSE(later.isDone());
    EXPECT_TRUE(ArrivingFiles::awaited());
    EXPECT_LT(later.progress(), 0.9f);

    // Ends the wait: the held load goes on by itself in the next frames and succeeds without being
    // asked for again.
    ArrivingFiles::AllArrived();
    ASSERT_TRUE(host->RunUntil([&] { return later.isDone(); }, 60));
    EXPECT_FALSE(later.failed());
    EXPECT_TRUE(SceneManager::GetSceneByName("B").IsValid());
    EXPECT_FALSE(ArrivingFiles::awaited());
}

TEST_F(SceneManagerTest, AWaitForAFileEndsWithTheRunThatWaited) {
    ArrivingFiles::Expect(Resources::root() / "scenes" / "B.json");
    AsyncOperation later = SceneManager::LoadSceneAsync("B", LoadSceneMode::Additive);
    host->Step(3);
    EXPECT_TRUE(ArrivingFiles::awaited());
    // Destroying the host ends the run while the load still waits. The wait must go with it,
    // though the operation handle is still held here.
    host.reset();
    EXPECT_FALSE(ArrivingFiles::awaited()) << "no run waits any more";
    // The expected file is static state that the host does not own; clearing it keeps B.json from
    // holding up loads in later tests.
    ArrivingFiles::AllArrived();
}

TEST_F(SceneManagerTest, BadReferencesAndMissingScenesAreLoadErrors) {
    LogCapture cap;
    EXPECT_FALSE(SceneManager::LoadScene("BadRef", LoadSceneMode::Additive));
    EXPECT_TRUE(cap.Contains(
        "scenes/BadRef.json: /objects/0/components/0/target/ref: no object with id 'missing'"));
    auto op = SceneManager::LoadSceneAsync("Nowhere", LoadSceneMode::Additive);
    ASSERT_TRUE(host->RunUntil([&] { return op.isDone(); }, 60));
    EXPECT_TRUE(op.failed());
    EXPECT_TRUE(cap.Contains("Nowhere.json: no such scene"));
}

TEST(SceneManagerHostileFiles, NumbersBeyondRangeAndDeepNestingAreLoadErrors) {
    const testing_support::TemporaryFolder root("scenes");
    std::filesystem::create_directories(root / "scenes");
    // The brackets balance, so the text is well-formed JSON and only the depth limit can refuse
    // it.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The positions are exact. In Deep, 69 characters and 5 open levels come before the first
    // bracket at column 70; 507 brackets fill the 512 levels up to column 576, and the one at
    // column 577 is too many. In Huge, 1e400 starts at column 25 of the second line and is beyond
    // the largest double, about 1.8e308.
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"Huge", "{\"objects\": [\n {\"name\": \"A\", \"layer\": 1e400}]}",
         "Huge.json: line 2, column 25: the number 1e400 is out of range"},
        {"Deep",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Probe\", "
         "\"label\": " +
             deep + "}]}]}",
         "Deep.json: line 1, column 577: nested more than 512 levels deep"},
    };
    for (const auto& c : cases)
        std::ofstream(root / "scenes" / (std::string(c.name) + ".json")) << c.text;
    {
        testing_support::RegisterProbe();
        testing_support::TestHost host(testing_support::TestHostOptions::WithAssets(root));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            LogCapture cap;
            EXPECT_FALSE(SceneManager::LoadScene(c.name, LoadSceneMode::Additive));
            EXPECT_TRUE(cap.Contains(c.error)) << ::testing::PrintToString(cap.lines());
            // Parsed on a worker thread when loaded in the background.
            cap.Clear();
            // The log was cleared first, so the line from the direct load cannot stand in for this
            // one: both ways of loading must report the same error.
            auto op = SceneManager::LoadSceneAsync(c.name, LoadSceneMode::Additive);
            ASSERT_TRUE(host.RunUntil([&] { return op.isDone(); }, 120));
            EXPECT_TRUE(op.failed());
            EXPECT_TRUE(cap.Contains(c.error)) << ::testing::PrintToString(cap.lines());
        }
    }
}

}  // namespace

namespace {

// Adds nothing to Behaviour; it is there to have a component on which the routine can be started.
class Awaiter : public engine::Behaviour {};

TEST_F(SceneManagerTest, ARoutineAwaitsALoadWithActivationWithheldThenGrantedThenAnUnload) {
    auto* owner = SceneObject::Create("owner")->AddComponent<Awaiter>();
    bool done = false;
    // The coroutine reaches its captures through the closure, so the lambda is kept in a local
    // that outlives the routine instead of being called as a temporary.
    auto routine = [&]() -> Routine {
        AsyncOperation op = SceneManager::LoadSceneAsync("B", LoadSceneMode::Additive);
        op.SetAllowSceneActivation(false);
        // The condition holds a copy of the handle; copies report on the same operation.
        co_await WaitWhile([op] { return op.progress() < 0.9f; });
        // EXPECT and not ASSERT inside the routine: a fatal assertion expands to a plain return,
        // which a coroutine may not contain.
        EXPECT_FALSE(SceneManager::GetSceneByName("B").IsValid());
        op.SetAllowSceneActivation(true);
        co_await op;
        EXPECT_TRUE(SceneManager::GetSceneByName("B").IsValid());
        co_await SceneManager::UnloadSceneAsync("B");
        done = true;
    };
    owner->StartRoutine(routine());
    ASSERT_TRUE(host->RunUntil([&] { return done; }, 300));
    EXPECT_FALSE(SceneManager::GetSceneByName("B").IsValid());
}

}  // namespace
