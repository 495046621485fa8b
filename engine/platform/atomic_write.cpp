/*
 * Views the bytes as characters and passes them to AtomicFile::Write(), reducing its Result to a
 * bool.
 */
#include "engine/platform/atomic_write.h"

#include <string_view>

#include "engine/platform/atomic_file.h"

namespace engine {

bool WriteFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                         mode_t mode, std::string* error) {
    const auto result = AtomicFile::Write(
        file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        AtomicFile::Mode::Replace, mode);
    // On success `error` is left untouched, so old text in it stays.
    if (!result.written() && error) *error = result.error;
    return result.written();
}

}  // namespace engine
