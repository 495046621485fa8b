// The process-wide source of pseudo-random numbers (one std::mt19937), so that a seed set
// with InitState makes every draw of a run repeatable.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    Random() = delete;

    /// Reseeds the source; the draws that follow repeat for the same seed.
    static void InitState(std::uint32_t seed);
    /// A float in [min, max], both ends included (the ends are swapped when min > max).
    static float Range(float min, float max);
    /// A whole number in [min, max), or min when max <= min.
    static int Range(int min, int max);
    /// A float in [0, 1], both ends included.
    static float value();
};

}  // namespace engine
