/*
 * Runs the application without a window: it loads the optional script, makes an offscreen GL
 * context and a runtime, then steps the world frame by frame. In a frame the due events are queued
 * first, then the world steps, then screenshots are read back, and last the frame is presented.
 * Clicks on objects and taps at pixels both end as touches queued with Input. Failures gather in
 * one flag that becomes the exit status.
 */
#include "engine/host/headless_host.h"

#include <cstdio>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/host/device_attitude.h"
#include "engine/host/input_script.h"
#include "engine/host/screen_locator.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/graphics_device.h"
#include "engine/render/image_codec.h"

namespace engine {
namespace {

/// The object at a path of names from a root of any loaded scene, inactive ones included.
SceneObject* FindByPath(const std::string& path) {
    World* w = World::Current();
    const size_t slash = path.find('/');
    // For "Menu/Panel/Start" this is "Menu", and FindChild below gets "Panel/Start". Without a
    // slash it is the whole path.
    const std::string first = path.substr(0, slash);
    for (Scene* s : w->loadedScenes())
        for (const auto& r : s->roots()) {
            if (r->name() != first) continue;
            if (slash == std::string::npos) return r.get();
            // A miss does not end the search: another root of the same name, here or in a later
            // scene, may hold the rest of the path.
            if (SceneObject* f = r->FindChild(path.substr(slash + 1))) return f;
        }
    return nullptr;
}

/// Queues a click on an object; the error says why it cannot be clicked.
std::optional<std::string> Click(const std::string& target) {
    SceneObject* o =
        target.find('/') == std::string::npos ? SceneObject::Find(target) : FindByPath(target);
    if (!o) return "no active object '" + target + "'";
    // FindByPath also returns inactive objects, so a path can reach this refusal.
    if (!o->activeInHierarchy()) return "'" + target + "' is not active";
    auto r = ScreenLocator::RectOf(o);
    if (!r) return "'" + target + "' has no rectangle on screen";
    const Vector2 c = r->center();
    // The far edges are outside: on a 720 pixel wide screen x = 719.5 passes and 720 does not.
    if (c.x < 0 || c.y < 0 || c.x >= Screen::width() || c.y >= Screen::height())
        return "'" + target + "' is off screen";
    // The centre goes in unflipped, unlike a tap's point: it is already measured from the
    // bottom-left. Both phases are queued before the frame's step.
    Input::QueueTouch(0, TouchPhase::Began, c);
    Input::QueueTouch(0, TouchPhase::Ended, c);
    return std::nullopt;
}

Vector2 FromTopLeft(Vector2 p) {
    // On a screen 1280 high, a script's (360, 1100) becomes (360, 180).
    return {p.x, static_cast<float>(Screen::height()) - p.y};
}

}  // namespace

bool RequiredAssetFailed() {
    // The count is not cleared here, so each further call prints the line again; callers stop at
    // the first true.
    if (Resources::requiredAssetFailures() == 0) return false;
    std::fprintf(stderr,
                 "ostrelle: a data file the application needs could not be loaded (the error "
                 "above names it); stopping\n");
    return true;
}

void ApplyInputEvent(const ScriptEvent& e) {
    switch (e.kind) {
        case ScriptEvent::Kind::Tap:
            Input::QueueTouch(0, TouchPhase::Began, FromTopLeft(e.at));
            Input::QueueTouch(0, TouchPhase::Ended, FromTopLeft(e.at));
            break;
        case ScriptEvent::Kind::Touch:
            Input::QueueTouch(e.finger, e.phase, FromTopLeft(e.at));
            break;
        case ScriptEvent::Kind::Key:
            Input::QueueKey(KeyCode::Escape, true);
            Input::QueueKey(KeyCode::Escape, false);
            break;
        case ScriptEvent::Kind::Attitude:
            // The sensors agree: gravity follows, until a gravity event says otherwise.
            Input::SetAttitude(e.attitude);
            // This also replaces the gravity of an event listed earlier in the same frame; to
            // differ from the attitude, a gravity event has to come after it.
            Input::SetGravity(DeviceAttitude::GravityOf(e.attitude));
            break;
        case ScriptEvent::Kind::Gravity:
            Input::SetGravity(e.gravity);
            break;
        default:
            break;
    }
}

bool WriteScreenshot(const std::filesystem::path& file) {
    GraphicsDevice& d = GraphicsDevice::Current();
    if (!d.drawsPixels()) {
        LogError("screenshot " + file.string() + ": no renderer is present");
        return false;
    }
    const int w = d.screenWidth(), h = d.screenHeight();
    const auto previous = d.currentTarget();
    // The empty target is the screen. The target bound before is put back after the read, so
    // drawing goes on where it was.
    d.BeginTarget({});
    auto pixels = d.ReadPixels({0, 0, w, h});
    d.BeginTarget(previous);
    auto png = ImageCodec::EncodePng(pixels, w, h);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (png.empty() || !out.write(reinterpret_cast<const char*>(png.data()),
                                  static_cast<std::streamsize>(png.size()))) {
        LogError("screenshot " + file.string() + ": could not be written");
        return false;
    }
    LogInfo("screenshot written: " + file.string());
    return true;
}

int RunHeadless(const HostOptions& options, Runtime::Registration registerApp) {
    std::optional<InputScript> script;
    if (!options.script.empty()) {
        std::string error;
        // Loaded before the context and the runtime, so a bad script ends the run before either is
        // made.
        script = InputScript::Load(options.script.string(), error);
        if (!script) {
            std::fprintf(stderr, "ostrelle: %s\n", error.c_str());
            return 1;
        }
    }
    Application::SetUrlOpenMode(UrlOpenMode::LogOnly);
    std::string error;
    auto context = EglOffscreenContext::Create(options.width, options.height, &error);
    // Only a warning: the world still steps without pixels, but a screenshot event then fails the
    // run if the device cannot draw.
    if (!context) LogWarning("headless: no GL context (" + error + "); frames are not drawn");
    auto runtime = Runtime::Create(options, registerApp, error);
    if (!runtime) {
        std::fprintf(stderr, "ostrelle: %s\n", error.c_str());
        return 1;
    }
    runtime->InstallDrawing();
    if (!runtime->LoadFirstScene()) return 1;

    const std::filesystem::path out =
        options.out.empty() ? std::filesystem::path(".") : options.out;
    // An index, not a count: --frames 10 gives 9, and --frames 0 gives -1, so the loop never runs.
    // --frames wins over the script's end; with neither, 59 means 60 frames.
    const long long lastFrame =
        options.frames ? *options.frames - 1 : (script ? script->lastFrame() : 59);
    const float step = 1.0f / static_cast<float>(options.fps);
    bool failed = false;
    size_t next = 0;
    // The conditional yields a temporary vector, which this reference keeps alive to the end of
    // the function; the screenshot pointers below point into it.
    const auto& events = script ? script->events() : std::vector<ScriptEvent>{};
    for (long long frame = 0; frame <= lastFrame && !failed; ++frame) {
        std::vector<const ScriptEvent*> screenshots;
        bool quit = false;
        // The cursor only moves forward, so the events must be sorted by frame: one left behind
        // would block all after it.
        for (; next < events.size() && events[next].frame == frame; ++next) {
            const ScriptEvent& e = events[next];
            const std::string where = script->file() + ":" + std::to_string(e.line) + ": ";
            switch (e.kind) {
                case ScriptEvent::Kind::Click:
                    if (auto why = Click(e.text)) {
                        std::fprintf(stderr, "ostrelle: %s%s\n", where.c_str(), why->c_str());
                        failed = true;
                    }
                    break;
                case ScriptEvent::Kind::Tap:
                case ScriptEvent::Kind::Touch:
                case ScriptEvent::Kind::Key:
                case ScriptEvent::Kind::Attitude:
                case ScriptEvent::Kind::Gravity:
                    ApplyInputEvent(e);
                    break;
                case ScriptEvent::Kind::Screenshot:
                    screenshots.push_back(&e);
                    break;
                case ScriptEvent::Kind::Quit:
                    quit = true;
                    break;
            }
        }
        // Leaves before the step: a quit at frame 99 means frames 0 to 98 were stepped, and a
        // screenshot listed for frame 99 is not written.
        if (failed || quit) break;
        runtime->world().Step(step);
        for (const ScriptEvent* s : screenshots) {
            // The error is not looked at here; a folder that could not be made shows up as a
            // failed write.
            std::error_code ec;
            std::filesystem::create_directories(out, ec);
            if (!WriteScreenshot(out / s->text)) failed = true;
        }
        GraphicsDevice::Current().Present();
        if (RequiredAssetFailed()) {
            failed = true;
            break;
        }
        if (Application::quitRequested()) break;
    }
    // A scene that failed to load does not stop the loop, but it still turns the exit status to 1.
    if (SceneManager::loadFailures() > 0 || Resources::requiredAssetFailures() > 0) failed = true;
    if (runtime->world().exceptionCount() > 0) {
        LogError("headless: " + std::to_string(runtime->world().exceptionCount()) +
                 " error(s) escaped into the frame loop");
        failed = true;
    }
    // The runtime goes first, while the GL context still exists. The declaration order gives the
    // early returns the same sequence.
    runtime.reset();
    context.reset();
    return failed ? 1 : 0;
}

}  // namespace engine
