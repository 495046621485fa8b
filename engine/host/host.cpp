#include "engine/host/host.h"

#include <cstdio>
#include <filesystem>

#include "engine/core/resources.h"
#include "engine/platform/application.h"
#include "engine/platform/freed_memory.h"

namespace engine {

Host::~Host() = default;

bool RequiredAssetFailed() {
    if (Resources::requiredAssetFailures() == 0) return false;
    std::fprintf(stderr,
                 "ostrelle: a data file the application needs could not be loaded (the error "
                 "above names it); stopping\n");
    return true;
}

int Host::Run(const HostOptions& options, Runtime::Registration registerApp) {
    if (Start(options, registerApp))
        while (Frame()) Pace();
    return Finish();
}

bool Host::Start(const HostOptions& options, Runtime::Registration registerApp) {
    options_ = options;
    status_ = 0;
    const auto assets = options_.assets.empty() ? DefaultAssetsDir() : options_.assets;
    std::error_code ec;
    if (!std::filesystem::is_directory(assets / "scenes", ec)) {
        std::fprintf(stderr,
                     "ostrelle: no assets at %s (a folder with scenes/ is needed; see --assets)\n",
                     assets.string().c_str());
        Fail(1);
        return false;
    }
    options_.assets = assets;
    if (!CreateSurface(options_)) {
        if (status_ == 0) Fail(1);
        return false;
    }
    surface_ = true;
    std::string error;
    runtime_ = Runtime::Create(options_, registerApp, error);
    if (!runtime_) {
        std::fprintf(stderr, "ostrelle: %s\n", error.c_str());
        Fail(1);
        return false;
    }
    runtime_->InstallDrawing();
    if (!runtime_->LoadFirstScene()) {
        Fail(1);
        return false;
    }
    Started(*runtime_);
    running_ = true;
    return true;
}

bool Host::Frame() {
    if (!running_) return false;
    if (!PumpInput(*runtime_) || status_ != 0) {
        running_ = false;
        return false;
    }
    World& world = runtime_->world();
    world.Step(FrameTime());
    Drawn(*runtime_);
    Present();
    // A frame that made a scene live freed what building it and drawing it first took (the
    // loader's scratch, meshes' CPU copies gone to the GPU, the driver's first binning), most
    // of it in holes the heap keeps. The old scene is still alive, so this is the screen
    // change's peak: the holes go back now, before the next frames add to it (off this
    // thread: the trim takes milliseconds).
    if (world.scenesActivated() != scenesGivenBackAfter_) {
        scenesGivenBackAfter_ = world.scenesActivated();
        FreedMemory::GiveBackInBackground();
    }
    if (RequiredAssetFailed()) Fail(1);
    if (status_ != 0 || Application::quitRequested()) running_ = false;
    return running_;
}

int Host::Finish() {
    running_ = false;
    if (runtime_) {
        Finished(*runtime_);
        runtime_.reset();
    }
    if (surface_) {
        ReleaseSurface();
        surface_ = false;
    }
    return status_;
}

void Host::Fail(int status) {
    if (status_ == 0) status_ = status;
}

}  // namespace engine
