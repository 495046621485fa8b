// What both hosts set up before the first frame: folders, language, screen, assets, the
// registered kinds, the persistent store, the world and its input phase; and the first scene.
#pragma once

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/host/host_options.h"
#include "engine/platform/persistent_store.h"

namespace engine {

class Runtime {
public:
    /// Registers the kinds of the app; the host's main() passes the app's registration.
    using Registration = void (*)();

    /// Prepares everything; false with `error` set when the program cannot run.
    static std::unique_ptr<Runtime> Create(const HostOptions& options, Registration registerApp,
                                           std::string& error);
    ~Runtime();

    World& world() { return *world_; }
    /// Loads the first scene ("Home"); false when its file could not be loaded.
    bool LoadFirstScene();
    /// Hooks drawing into the world's frame (cameras, then canvases).
    void InstallDrawing();

private:
    Runtime() = default;
    std::unique_ptr<PersistentStore> store_;
    std::unique_ptr<World> world_;
};

}  // namespace engine
