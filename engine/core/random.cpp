#include "engine/core/random.h"

#include <algorithm>
#include <mutex>
#include <random>

namespace engine {
namespace {

// Draws happen on the main thread, but a loader thread drawing must not corrupt the state.
std::mutex g_mutex;

std::mt19937& Source() {
    static std::mt19937 source{std::random_device{}()};
    return source;
}

// A uniform value in [0, 1] with both ends reachable: 2^24 + 1 equally likely steps, the
// resolution of a float's mantissa.
float UnitInclusive() {
    constexpr std::uint32_t kSteps = 1u << 24;
    std::uniform_int_distribution<std::uint32_t> dist(0, kSteps);
    return static_cast<float>(dist(Source())) / static_cast<float>(kSteps);
}

}  // namespace

void Random::InitState(std::uint32_t seed) {
    std::lock_guard lock(g_mutex);
    Source().seed(seed);
}

float Random::Range(float min, float max) {
    std::lock_guard lock(g_mutex);
    const float t = UnitInclusive();
    if (t >= 1.0f) return max;
    // Rounding in the interpolation can step just past an end: keep the result inside.
    const float v = min + (max - min) * t;
    return std::clamp(v, std::min(min, max), std::max(min, max));
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    std::lock_guard lock(g_mutex);
    std::uniform_int_distribution<long long> dist(min, static_cast<long long>(max) - 1);
    return static_cast<int>(dist(Source()));
}

float Random::value() {
    std::lock_guard lock(g_mutex);
    return UnitInclusive();
}

}  // namespace engine
