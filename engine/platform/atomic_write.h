// Replacing a file's contents so that readers and crashes only ever see the old contents or
// all of the new ones: a temporary file beside it is written and synced, then renamed over it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace engine {

/// Writes `bytes` to `file`, replacing a file of that name (a link there is replaced itself,
/// never written through). The new file has exactly the permission bits `mode`. On failure
/// `file` is left as it was, the temporary file is removed, and `error` (if given) says
/// which step failed and why.
bool WriteFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                         mode_t mode, std::string* error = nullptr);

}  // namespace engine
