/*
 * Checks when a listener stops being called: by id, by dropping or disconnecting its Connection,
 * or through the destruction of its owner. Each test adds listeners that append to `heard`,
 * invokes the event and compares the recorded order. The fixture registers Probe and builds a new
 * host before each test; stepping that host is what carries out deferred destruction.
 */
#include "engine/core/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "tests/support/probe.h"
#include "tests/support/test_host.h"

using namespace engine;
using testing_support::Probe;

namespace {

class EventTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::RegisterProbe();
        host = std::make_unique<testing_support::TestHost>();
    }
    std::unique_ptr<testing_support::TestHost> host;
    std::vector<std::string> heard;
};

TEST_F(EventTest, ConnectionRemovesItsListenerWhenDropped) {
    Event<int> ev;
    ev.AddListener([this](int v) { heard.push_back("plain " + std::to_string(v)); });
    // Held in an optional so that reset() runs the Connection's destructor at a chosen point,
    // while `target` below is ended by an explicit Disconnect().
    std::optional<Connection> held =
        ev.Connect([this](int v) { heard.push_back("held " + std::to_string(v)); });
    Connection moved = ev.Connect([this](int v) { heard.push_back("moved " + std::to_string(v)); });
    Connection target = std::move(moved);
    ev.Invoke(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"plain 1", "held 1", "moved 1"}));
    EXPECT_TRUE(held->connected());
    EXPECT_FALSE(moved.connected()) << "a moved-from connection holds nothing";

    heard.clear();
    held.reset();
    target.Disconnect();
    ev.Invoke(2);
    EXPECT_EQ(heard, std::vector<std::string>{"plain 2"});
    EXPECT_FALSE(target.connected());

    // Declared outside the block, so the event is destroyed first and the Connection has to report
    // that it is no longer connected.
    Connection outlives;
    {
        Event<> shortLived;
        outlives = shortLived.Connect([] {});
        EXPECT_TRUE(outlives.connected());
    }
    EXPECT_FALSE(outlives.connected()) << "the event is gone; dropping the connection is harmless";
}

TEST_F(EventTest, ListenerEndsWhenItsOwnerIsDestroyed) {
    Event<> ev;
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B");
    ev.AddListener(*a, [this] { heard.push_back("a"); });
    Connection c = ev.Connect(*b->AddComponent<Probe>(), [this] { heard.push_back("b"); });
    ev.Invoke();
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
    heard.clear();
    // `a` goes at once, `b` not until host->Step() ends the frame, so the Invoke between them
    // still reaches b's listener.
    DestroyImmediate(a);
    Destroy(b);
    ev.Invoke();
    EXPECT_EQ(heard, std::vector<std::string>{"b"})
        << "a deferred destruction has not happened yet";
    host->Step();
    heard.clear();
    ev.Invoke();
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(c.connected()) << "the owner's destruction ended the connection";
}

TEST_F(EventTest, ListenerDisconnectedDuringInvoke) {
    Event<> ev;
    Connection second;
    const Ref<SceneObject> owner = SceneObject::Create("Owner");
    // Runs again in the second Invoke, when `second` is already disconnected and `owner` is empty,
    // so both calls have to tolerate being repeated.
    ev.AddListener([&] {
        heard.push_back("first");
        second.Disconnect();
        DestroyImmediate(owner.Get());
    });
    second = ev.Connect([this] { heard.push_back("second"); });
    ev.AddListener(*owner, [this] { heard.push_back("owned"); });
    const int last = ev.AddListener([this] { heard.push_back("last"); });
    ev.Invoke();
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "last"}))
        << "listeners ended by an earlier one in the same call are not called";
    heard.clear();
    ev.RemoveListener(last);
    ev.Invoke();
    EXPECT_EQ(heard, std::vector<std::string>{"first"});
}

TEST_F(EventTest, EventHolderDestroyedByAPersistentListener) {
    auto* probe = SceneObject::Create("Holder")->AddComponent<Probe>();
    probe->onPing.persistent.push_back({Ref<Object>(probe), "Destroy", [](Object& o) {
                                            DestroyImmediate(static_cast<Probe&>(o).sceneObject());
                                        }});
    probe->onPing.AddListener([this] { heard.push_back("runtime"); });
    // The persistent listener destroys the object that holds both the probe and the event being
    // invoked. `probe` dangles afterwards, so the check goes through a Ref, which turns false on
    // destruction.
    Ref<Probe> alive(probe);
    probe->onPing.Invoke();
    EXPECT_FALSE(alive);
    EXPECT_EQ(heard, std::vector<std::string>{"runtime"})
        << "listeners of the call still run, from the copy taken before it began";
}

}  // namespace
