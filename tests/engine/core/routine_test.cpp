/*
 * Checks when routines run and what ends them, with a test host that advances the engine frame by
 * frame. StartRoutine runs a routine to its first wait, then later steps resume it between the
 * updates and LateUpdate, or after drawing for EndOfFrame. Routines, the runner's LateUpdate and a
 * render hook append to one shared log, and the tests compare its order.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "tests/support/probe.h"
#include "tests/support/test_host.h"

using namespace engine;

namespace {

std::vector<std::string> g_log;

class Runner : public Behaviour {
public:
    void LateUpdate() override { g_log.push_back("late"); }
};

// The name is taken by value because the coroutine frame must own it: the caller's temporary is
// gone after the first wait. With n = 2 the log gets s0 at the start, s1 on the next frame and
// s-end on the one after.
Routine Steps(std::string name, int n) {
    for (int i = 0; i < n; ++i) {
        g_log.push_back(name + std::to_string(i));
        co_await NextFrame();
    }
    g_log.push_back(name + "-end");
}

Routine Throwing() {
    g_log.push_back("t0");
    // Waiting first makes the throw happen in a later step of the host, not inside StartRoutine.
    co_await NextFrame();
    throw std::runtime_error("routine failed");
}

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        host = std::make_unique<testing_support::TestHost>();
        runner = SceneObject::Create("runner")->AddComponent<Runner>();
    }
    std::unique_ptr<testing_support::TestHost> host;
    Runner* runner = nullptr;
};

TEST_F(RoutineTest, FirstStepRunsInsideStartRoutine) {
    runner->StartRoutine(Steps("s", 2));
    EXPECT_EQ(g_log, (std::vector<std::string>{"s0"}));
}

TEST_F(RoutineTest, NextFrameResumesAfterUpdatesAndBeforeLateUpdate) {
    runner->StartRoutine(Steps("s", 2));
    host->Step();
    host->Step();
    EXPECT_EQ(g_log, (std::vector<std::string>{"s0", "s1", "late", "s-end", "late"}));
}

TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutine) {
    LogCapture cap;
    auto bad = runner->StartRoutine(Throwing());
    auto good = runner->StartRoutine(Steps("g", 3));
    // Three steps take the good routine through g1, g2 and g-end; the fourth is slack.
    host->Step(4);
    EXPECT_TRUE(bad.done());
    EXPECT_TRUE(good.done());
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "g-end"), g_log.end());
    EXPECT_TRUE(cap.Contains("ended by an exception: routine failed"));
}

TEST_F(RoutineTest, WaitSecondsWithTheFixedStep) {
    long long resumedAt = -1;
    // A coroutine lambda keeps its captures in the closure, not in the coroutine frame, so the
    // closure is a named local that outlives the routine's last resume.
    auto wait = [&]() -> Routine {
        co_await WaitSeconds(0.5f);
        resumedAt = Time::frameCount();
    };
    host->Step();  // frame 1
    runner->StartRoutine(wait());
    // 0.5 s is 30 frames, so the wait that began in frame 1 ends in frame 31; these steps stop at
    // frame 30, one too early.
    host->Step(29);
    EXPECT_EQ(resumedAt, -1);
    host->Step();
    EXPECT_EQ(resumedAt, 31) << "0.5 s after frame 1 at 1/60 s a frame";
}

TEST_F(RoutineTest, EndOfFrameResumesAfterDrawing) {
    host->world().AddHook(World::Phase::Render, [] { g_log.push_back("draw"); });
    auto eof = [&]() -> Routine {
        co_await EndOfFrame();
        g_log.push_back("eof");
    };
    runner->StartRoutine(eof());
    host->Step();
    EXPECT_EQ(g_log, (std::vector<std::string>{"late", "draw", "eof"}));
}

TEST_F(RoutineTest, DisabledOwnerKeepsItsRoutinesAndDeactivatedOwnerStopsThem) {
    auto h = runner->StartRoutine(Steps("s", 5));
    runner->SetEnabled(false);
    host->Step();
    EXPECT_EQ(g_log.back(), "s1") << "a disabled behaviour's routine goes on";
    runner->sceneObject()->SetActive(false);
    // Deactivating ends the routine at once, before another step.
    EXPECT_TRUE(h.done());
    host->Step(3);
    EXPECT_EQ(g_log.back(), "s1");
}

TEST_F(RoutineTest, AwaitingANestedRoutineWaitsForItsEnd) {
    auto outer = [&]() -> Routine {
        g_log.push_back("outer-start");
        co_await Steps("in", 2);
        g_log.push_back("outer-end");
    };
    runner->StartRoutine(outer());
    EXPECT_EQ(g_log, (std::vector<std::string>{"outer-start", "in0"}));
    host->Step(4);
    auto end = std::find(g_log.begin(), g_log.end(), "outer-end");
    auto inner = std::find(g_log.begin(), g_log.end(), "in-end");
    ASSERT_NE(end, g_log.end());
    // If in-end were missing, inner would be g_log.end(), which is not below end, so this also
    // proves that it was logged.
    EXPECT_LT(inner, end);
}

TEST_F(RoutineTest, WaitUntilChecksOncePerFrame) {
    bool flag = false;
    auto r = [&]() -> Routine {
        co_await WaitUntil([&] { return flag; });
        g_log.push_back("through");
    };
    runner->StartRoutine(r());
    flag = true;  // already true, but the check comes in a later frame
    EXPECT_TRUE(g_log.empty());
    host->Step();
    EXPECT_EQ(g_log.front(), "through");
}

TEST_F(RoutineTest, StopRoutineEndsIt) {
    auto h = runner->StartRoutine(Steps("s", 5));
    runner->StopRoutine(h);
    host->Step(2);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "s1"), 0);
    EXPECT_TRUE(h.done());
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsItsRoutines) {
    auto h = runner->StartRoutine(Steps("s", 5));
    DestroyImmediate(runner->sceneObject());
    host->Step(2);
    EXPECT_TRUE(h.done());
    EXPECT_EQ(g_log, (std::vector<std::string>{"s0"}));
}

}  // namespace

namespace {

// The awaitable is a temporary holding a lambda with a captured shared_ptr: the compiler must
// destroy the capture exactly once (g++ 12 destroys it twice).
TEST_F(RoutineTest, AwaitingATemporaryConditionKeepsItsCapturesIntact) {
    auto token = std::make_shared<int>(7);
    long countInside = -1;
    auto r = [&]() -> Routine {
        co_await WaitUntil([token] { return *token == 7; });
        co_await WaitWhile([token] { return *token != 7; });
        // Both conditions are temporaries that die with their own co_await, and r captures by
        // reference, so token is the one owner left. A capture destroyed twice would bring the
        // count below 1.
        countInside = token.use_count();
    };
    runner->StartRoutine(r());
    host->Step(3);
    EXPECT_EQ(countInside, 1);
    EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
