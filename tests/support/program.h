// Where the built ostrelle program is, for tests that run it.
#pragma once

#include <cstdlib>
#include <string>

namespace testing_support {

/// OSTRELLE_BINARY from the environment if set, else the program this build made.
inline std::string OstrelleBinary() {
    const char* env = std::getenv("OSTRELLE_BINARY");
    return env && *env ? env : OSTRELLE_BUILT_BINARY;
}

}  // namespace testing_support
