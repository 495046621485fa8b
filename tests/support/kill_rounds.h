// How many times the crash-safety tests kill a writing process: their own short count in a
// normal run, or OSTRELLE_KILL_ROUNDS for the long runs (OSTRELLE_KILL_ROUNDS=1000 ctest -R
// Killed).
#pragma once

#include <cstdlib>
#include <string>

namespace testing_support {

inline int KillRounds(int usual) {
    const char* text = std::getenv("OSTRELLE_KILL_ROUNDS");
    if (!text || !*text) return usual;
    try {
        const int rounds = std::stoi(text);
        return rounds > 0 ? rounds : usual;
    } catch (const std::exception&) {
        return usual;
    }
}

}  // namespace testing_support
