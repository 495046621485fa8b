// The one owner of a run: everything the program sets up before its first frame and puts back
// after its last (folders, language, screen, input, audio, assets, the UI layer's lists and
// renderer, the ad network's banners, scene loading, the capture source, the persistent store,
// the world, and what the app keeps in statics of its own), in one ordered list in
// runtime.cpp. Hosts and the test host start a run the same way; the engine's static accessors
// read the state the current run set up.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/host/host_options.h"
#include "engine/platform/application.h"
#include "engine/platform/persistent_store.h"

namespace engine {

class Runtime {
public:
    /// Registers the kinds of the app; the host's main() passes the app's registration.
    using Registration = void (*)();

    /// Prepares everything; false with `error` set when the program cannot run. Whatever an
    /// earlier run in this process left behind is put back to the start first.
    static std::unique_ptr<Runtime> Create(const HostOptions& options, Registration registerApp,
                                           std::string& error);
    /// Ends the run: the world first, then the rest in the reverse order of its set-up.
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    World& world() { return *world_; }
    /// Loads the first scene ("Home"); false when its file could not be loaded.
    bool LoadFirstScene();
    /// Hooks drawing into the world's frame (cameras, then canvases).
    void InstallDrawing();

    /// The parts of a run by name, in the order they are set up (for tests and the notes).
    static std::vector<std::string> PartNames();

private:
    friend struct RunParts;
    Runtime() = default;
    std::unique_ptr<PersistentStore> store_;
    std::unique_ptr<World> world_;
    std::optional<SystemLanguage> languageBefore_;
    size_t begun_ = 0;  // how many parts are set up: only those are ended
};

}  // namespace engine
