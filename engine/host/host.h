// A host: the platform side of the program. It owns the surface frames are drawn on, turns the
// platform's input into the engine's, and presents each drawn frame; the run (Runtime) owns
// everything else. Start, Frame and Finish are the same steps for every host:
//
//   Start   checks the assets, creates the surface (CreateSurface), starts the run, loads the
//           first scene and lets the host hook itself in (Started).
//   Frame   one frame: PumpInput, the world's step by FrameTime, Drawn, Present; then the
//           checks that end a run (a data file the app needs failed, the app asked to quit).
//           It never waits: pacing is the host's own loop's business (Pace).
//   Finish  the host's last word on the exit status (Finished), the run ends, then the
//           surface goes (ReleaseSurface).
//
// Who owns the frame loop:
//   - DesktopHost and HeadlessHost own it: Run() is Start, then Frame until it says stop (the
//     desktop paces to --fps in Pace, the headless host runs at once), then Finish.
//   - A host whose platform owns the loop (a browser calls the program once per animation
//     frame) calls Start once, Frame from the platform's per-frame callback until it returns
//     false, then Finish. Nothing in Frame blocks.
//
// Who owns what:
//   - DesktopHost: SDL's video, the window and its GL context (the graphics device), the
//     window-to-screen mapping of the mouse, resizes (screen size, safe area, refit, banners),
//     F12 screenshots, frame pacing.
//   - HeadlessHost: the offscreen EGL context (or none: frames are then not drawn), the input
//     script and its events, screenshots of the script, the fixed step, the frame limit, and
//     the strict exit status (load failures and escaped errors fail the run).
//   - Runtime (every host): folders, language, screen, input state, assets, scene loading,
//     capture source, UI state, ad banners, audio, the persistent store and the world.
#pragma once

#include <memory>

#include "engine/host/host_options.h"
#include "engine/host/runtime.h"

namespace engine {

class Host {
public:
    virtual ~Host();

    /// A host-owned loop: Start, Frame until it returns false, Finish; the exit status.
    int Run(const HostOptions& options, Runtime::Registration registerApp);

    /// Prepares the run; false when it cannot start (Finish then gives the status).
    bool Start(const HostOptions& options, Runtime::Registration registerApp);
    /// Runs one frame; false once the run has ended (the app quit, the window closed, the
    /// script is over, or the run failed).
    bool Frame();
    /// Ends the run and releases the surface; the exit status (0 ok, 1 failed, 2 no display).
    int Finish();

    /// The run, between Start and Finish (null otherwise).
    Runtime* runtime() { return runtime_.get(); }
    const HostOptions& options() const { return options_; }

protected:
    /// Opens what frames are drawn on; may set the screen size in `options` to the surface's.
    /// False with the exit status set (Fail) when the program cannot run.
    virtual bool CreateSurface(HostOptions& options) = 0;
    /// The run has started and its first scene is loaded: the host's own hooks go in here.
    virtual void Started(Runtime&) {}
    /// The platform's input since the last frame, into the engine's queues; false ends the
    /// run before this frame.
    virtual bool PumpInput(Runtime& runtime) = 0;
    /// Seconds the next frame advances the clock.
    virtual float FrameTime() = 0;
    /// The frame is drawn and not yet presented (screenshots read it here).
    virtual void Drawn(Runtime&) {}
    virtual void Present() = 0;
    /// Waits as the host's own loop wants between frames; never called by Frame.
    virtual void Pace() {}
    /// The run is over: the host's last checks on it before it ends.
    virtual void Finished(Runtime&) {}
    /// After the run has ended.
    virtual void ReleaseSurface() = 0;

    /// Marks the run failed with an exit status; the current frame is its last.
    void Fail(int status);
    int status() const { return status_; }

private:
    HostOptions options_;
    std::unique_ptr<Runtime> runtime_;
    int status_ = 0;
    bool running_ = false;
    bool surface_ = false;
    int scenesGivenBackAfter_ = 0;  // World::scenesActivated() at the last give-back
};

/// True, with a line on stderr saying the run stops, once an asset the application cannot run
/// without has failed to load (every host then ends with exit status 1).
bool RequiredAssetFailed();

}  // namespace engine
