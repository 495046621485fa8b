/*
 * Checks that values kept during a HierarchyPass are dropped when setters change what they depend
 * on. The first test reads the leaf's world position and active state, changes the hierarchy, and
 * reads again inside the same open pass. The second drives PassCache directly, with a counter in
 * place of a real computation.
 */
#include "engine/core/hierarchy_pass.h"

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "tests/support/test_host.h"

using namespace engine;

namespace {

class HierarchyPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<testing_support::TestHost>();
        top = host->MakeObject("Top");
        middle = host->MakeObject("Middle", top);
        leaf = host->MakeObject("Leaf", middle);
        top->transform()->SetLocalPosition({1, 0, 0});
        middle->transform()->SetLocalPosition({0, 2, 0});
    }
    Vector3 LeafPosition() const {
        return leaf->transform()->localToWorldMatrix().MultiplyPoint3x4({});
    }

    std::unique_ptr<testing_support::TestHost> host;
    SceneObject *top = nullptr, *middle = nullptr, *leaf = nullptr;
};

TEST_F(HierarchyPassTest, ChangesMadeThroughSettersInsideAPassAreSeen) {
    HierarchyPass pass;
    EXPECT_EQ(LeafPosition(), Vector3(1, 2, 0));
    EXPECT_TRUE(leaf->activeInHierarchy());

    top->transform()->SetLocalPosition({5, 0, 0});
    EXPECT_EQ(LeafPosition(), Vector3(5, 2, 0)) << "the leaf's kept matrix is dropped";
    middle->transform()->SetLocalScale({2, 2, 2});
    leaf->transform()->SetLocalPosition({1, 0, 0});
    // The leaf's offset of 1 is doubled by Middle's scale: 5 + 2 * 1 = 7, with Middle's y of 2
    // unchanged.
    EXPECT_EQ(LeafPosition(), Vector3(7, 2, 0));
    middle->SetActive(false);
    EXPECT_FALSE(leaf->activeInHierarchy());
    {
        HierarchyPass nested;
        middle->SetActive(true);
    }
    EXPECT_TRUE(leaf->activeInHierarchy()) << "the outer pass goes on after a nested one";
    // `false` keeps the local position (1, 0, 0), so under Top at x = 5 the leaf lands at 6 and
    // leaves Middle's offset and scale behind.
    leaf->SetParent(top, false);
    EXPECT_EQ(LeafPosition(), Vector3(6, 0, 0)) << "a new parent, a new matrix";
}

TEST_F(HierarchyPassTest, ValuesAreKeptOnlyWhileAPassIsOpen) {
    PassCache<int> cache;
    int computed = 0;
    // Returns a new number per run, so a repeated value proves that the kept one was used.
    auto compute = [&] { return ++computed; };
    EXPECT_EQ(cache.Get(compute), 1);
    EXPECT_EQ(cache.Get(compute), 2) << "outside a pass every read computes";
    {
        HierarchyPass pass;
        EXPECT_EQ(cache.Get(compute), 3);
        EXPECT_EQ(cache.Get(compute), 3);
        const PassCache<int> copy = cache;
        EXPECT_EQ(copy.Find(), nullptr) << "a copy belongs to another object";
    }
    HierarchyPass next;
    EXPECT_EQ(cache.Find(), nullptr) << "nothing carries over into the next pass";
    EXPECT_EQ(cache.Get(compute), 4);
}

}  // namespace
