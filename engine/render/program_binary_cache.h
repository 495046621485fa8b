// Linked shader programs kept on disk as the GL driver's own binaries, so that a later run
// takes a program without compiling its sources: a run's first compile costs the driver's
// compiler its start-up (about 7 ms of the first frame on llvmpipe), a binary a fraction of a
// millisecond. Each file holds, before the binary, everything the program was made from (the
// driver's name and version, both sources) and is used only when all of it is the same; a
// driver refusing a binary (another build of it) is answered by compiling again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class ProgramBinaryCache {
public:
    /// A program's binary as the driver gave it (glGetProgramBinary).
    struct Binary {
        uint32_t format = 0;
        std::string bytes;
    };

    /// A cache in `dir` (made when first written to) for programs of the driver `driver`
    /// (its renderer and version).
    ProgramBinaryCache(std::filesystem::path dir, std::string driver);

    /// The binary stored for these sources, or none (nothing stored, stored for other
    /// sources or another driver, or not whole).
    std::optional<Binary> Find(std::string_view vertexSource,
                               std::string_view fragmentSource) const;
    /// Stores `binary` for these sources in place of what was there. The file appears whole
    /// or not at all; it is not synced (a cache lost in a crash is made again). A failure is
    /// logged once per cache.
    void Store(std::string_view vertexSource, std::string_view fragmentSource,
               const Binary& binary);

    const std::filesystem::path& directory() const { return dir_; }
    /// The file that holds (or would hold) the program of these sources.
    std::filesystem::path FileFor(std::string_view vertexSource,
                                  std::string_view fragmentSource) const;

private:
    std::string Header(std::string_view vertexSource, std::string_view fragmentSource) const;

    std::filesystem::path dir_;
    std::string driver_;
    mutable bool storeFailed_ = false;
};

}  // namespace engine
