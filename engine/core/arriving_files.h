// Files still on their way: a host that fetches part of the assets after the first frame (the
// browser fetches the camera screen's files in a second pack) names them here, and a scene
// load that needs one waits for it instead of failing. The waiting shows: the host asks
// whether a load waits and says so on screen.
#pragma once

#include <filesystem>
#include <memory>

namespace engine {

class ArrivingFiles {
public:
    /// The file will be there later (an absolute path, as the assets folder has it).
    static void Expect(const std::filesystem::path& file);
    /// Every expected file is there now; loads waiting for them go on.
    static void AllArrived();
    static bool Pending(const std::filesystem::path& file);

    /// A load waiting for a file holds one while it waits; the wait ends with the last one.
    class Wait {
    public:
        Wait();
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;
    };
    /// Whether some load waits for files now.
    static bool awaited();
};

}  // namespace engine
