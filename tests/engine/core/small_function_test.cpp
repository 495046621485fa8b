/*
 * Checks that SmallFunction owns its callable by value, passes arguments and results through
 * unchanged, and has an empty state that can be tested and throws when called.
 */
#include "engine/core/small_function.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

struct Settings {
    int distance = 0;
    std::string name;
};

TEST(SmallFunction, CopyCarriesTheCaptureAndWritesThroughReferences) {
    // Held in an optional so that the original can be destroyed before its copy is called.
    std::optional<engine::SmallFunction<void(void*, const std::string&)>> original;
    std::string Settings::*member = &Settings::name;
    original.emplace(
        [member](void* self, const std::string& v) { static_cast<Settings*>(self)->*member = v; });
    const auto copy = *original;
    original.reset();  // the copy holds its own capture

    Settings s;
    copy(&s, "far");
    EXPECT_EQ(s.name, "far");
    EXPECT_TRUE(static_cast<bool>(copy));
}

TEST(SmallFunction, ReturnsMoveOnlyValues) {
    // The result cannot be copied, so the wrapper has to move it out to the caller.
    const engine::SmallFunction<std::unique_ptr<Settings>(int)> make = [](int d) {
        auto s = std::make_unique<Settings>();
        s->distance = d;
        return s;
    };
    EXPECT_EQ(make(5)->distance, 5);
}

TEST(SmallFunction, EmptyIsFalseAndThrowsWhenCalled) {
    const engine::SmallFunction<int()> none;
    const engine::SmallFunction<int()> null = nullptr;
    EXPECT_FALSE(static_cast<bool>(none));
    EXPECT_FALSE(static_cast<bool>(null));
    EXPECT_THROW(none(), std::bad_function_call);
}

}  // namespace
