/*
 * Runs the engine without a window, on an offscreen GL context, with a fixed time step and input
 * read from an optional script. CreateSurface loads the script, makes the context and works out
 * the last frame. PumpInput then feeds in the script events whose frame equals the counter, and
 * Drawn writes the screenshots they asked for and moves the counter on. Finished turns load
 * failures and escaped errors into a failed run. The click, tap and screenshot helpers work
 * through the process-wide Input, Screen and current GraphicsDevice.
 */
#include "engine/host/headless_host.h"

#include <cstdio>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/host/device_attitude.h"
#include "engine/host/input_script.h"
#include "engine/host/screen_locator.h"
#include "engine/host/window_fit.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/graphics_device.h"
#include "engine/render/image_codec.h"
#include "engine/text/font.h"

namespace engine {
namespace {

/// Queues a click on an object; the error says why it cannot be clicked.
std::optional<std::string> Click(const std::string& target) {
    std::string why;
    // The point goes to Input as it comes, already in screen pixels from the bottom-left, so it
    // must not pass through FromTopLeft as a tap's does.
    const auto c = ScreenLocator::ClickPoint(target, why);
    if (!c) return why;
    Input::QueueTouch(0, TouchPhase::Began, *c);
    Input::QueueTouch(0, TouchPhase::Ended, *c);
    return std::nullopt;
}

// Script positions count y downward while touches count it upward: on a screen 1920 high, y 100
// becomes 1820. The height is read at each call, so a tap after a resize in the same frame is
// flipped with the new height.
Vector2 FromTopLeft(Vector2 p) {
    return {p.x, static_cast<float>(Screen::height()) - p.y};
}

}  // namespace

// Handles the kinds that only touch Input. Clicks, resizes, screenshots and quits fall to the
// default and do nothing here, because PumpInput deals with them itself.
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
    // Checked before the file is opened, so an existing picture is not truncated when there is
    // nothing to write.
    if (!d.drawsPixels()) {
        LogError("screenshot " + file.string() + ": no renderer is present");
        return false;
    }
    const ScreenPixels screen = d.ReadScreen();
    auto png = ImageCodec::EncodePng(screen.rgba, screen.width, screen.height);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // A stream that failed to open also fails this write, so a bad path is reported here too.
    if (png.empty() || !out.write(reinterpret_cast<const char*>(png.data()),
                                  static_cast<std::streamsize>(png.size()))) {
        LogError("screenshot " + file.string() + ": could not be written");
        return false;
    }
    LogInfo("screenshot written: " + file.string());
    return true;
}

HeadlessHost::HeadlessHost() = default;
HeadlessHost::~HeadlessHost() = default;

// A script that cannot be loaded stops the run, but a missing GL context only logs a warning: the
// frames still run, undrawn.
bool HeadlessHost::CreateSurface(HostOptions& options) {
    if (!options.script.empty()) {
        std::string error;
        script_ = InputScript::Load(options.script.string(), error);
        if (!script_) {
            std::fprintf(stderr, "ostrelle: %s\n", error.c_str());
            Fail(1);
            return false;
        }
    }
    std::string error;
    // The font lookup reads its configuration, and the fonts the assets name are opened, on a
    // worker while the GL driver loads: all are needed before the first frame, and the
    // driver's loading takes the longer.
    std::jthread fonts(Font::OpenNamedIn, options.assets / "fonts");
    context_ = EglOffscreenContext::Create(options.width, options.height, &error);
    fonts.join();
    if (!context_) LogWarning("headless: no GL context (" + error + "); frames are not drawn");
    // Each later resize scales the safe area from this first size, not from the previous one, so
    // repeated resizes do not add up rounding.
    firstWidth_ = options.width;
    firstHeight_ = options.height;
    // Frames count from 0, so a request for 10 frames gives last frame 9; with neither a count nor
    // a script, 60 frames run.
    lastFrame_ = options.frames ? *options.frames - 1 : (script_ ? script_->lastFrame() : 59);
    // A script without a quit would end in the frame of its last event, before what that
    // event starts (a save, a scene) has happened: the run goes on for a second more.
    if (!options.frames && script_ && !script_->quits() && script_->lastFrame() >= 0) {
        // With a last event at frame 120 and 60 frames a second, the run ends at frame 180.
        lastFrame_ = script_->lastFrame() + options.fps;
        LogInfo("headless: " + script_->file() + " has no quit; the run ends one second after " +
                "its last event, at frame " + std::to_string(lastFrame_));
    }
    frame_ = 0;
    next_ = 0;
    return true;
}

void HeadlessHost::Started(Runtime& runtime) {
    // Banners stay over their elements when a resize moves them.
    banners_.Hook(runtime.world());
}

bool HeadlessHost::PumpInput(Runtime&) {
    if (frame_ > lastFrame_) return false;
    screenshots_.clear();
    if (!script_) return true;
    bool go = true;
    const auto& events = script_->events();
    // The cursor stops at the first event of another frame, so events must be in ascending frame
    // order; one numbered below the current frame would hold back all that follow.
    for (; next_ < events.size() && events[next_].frame == frame_; ++next_) {
        const ScriptEvent& e = events[next_];
        switch (e.kind) {
            case ScriptEvent::Kind::Click:
                if (auto why = Click(e.text)) {
                    std::fprintf(stderr, "ostrelle: %s:%d: %s\n", script_->file().c_str(), e.line,
                                 why->c_str());
                    // The failure is recorded, but the frame's remaining events are still applied.
                    Fail(1);
                }
                break;
            case ScriptEvent::Kind::Tap:
            case ScriptEvent::Kind::Touch:
            case ScriptEvent::Kind::Key:
            case ScriptEvent::Kind::Attitude:
            case ScriptEvent::Kind::Gravity:
                ApplyInputEvent(e);
                break;
            case ScriptEvent::Kind::Resize:
                // Applied as a resized window is: the surface, the screen, its safe area
                // (given, or the first one's scaled), and one more fitting.
                if (context_) context_->device().ResizeScreen(e.width, e.height);
                // Set with or without a context, so the layout responds to a resize even when
                // nothing is drawn.
                Screen::SetSize(e.width, e.height);
                Screen::SetSafeArea(e.safeArea ? *e.safeArea
                                               : SafeAreaFor(options().safeArea, firstWidth_,
                                                             firstHeight_, e.width, e.height));
                Screen::RequestRefit();
                banners_.FollowNextLayout();
                break;
            case ScriptEvent::Kind::Screenshot:
                // Points into the script's own event list, which must stay unchanged until Drawn
                // has used it.
                screenshots_.push_back(&e);
                break;
            case ScriptEvent::Kind::Quit:
                // The loop goes on, so events listed after the quit in the same frame still take
                // effect.
                go = false;
                break;
        }
    }
    return go;
}

float HeadlessHost::FrameTime() {
    // The step ignores real time: at 50 frames a second it is 0.02 s however long a frame takes,
    // which keeps script frames at the same game time in every run.
    return 1.0f / static_cast<float>(options().fps);
}

void HeadlessHost::Drawn(Runtime&) {
    const std::filesystem::path out =
        options().out.empty() ? std::filesystem::path(".") : options().out;
    for (const ScriptEvent* s : screenshots_) {
        std::error_code ec;
        // An error here is ignored, since the write that follows fails and reports it.
        std::filesystem::create_directories(out, ec);
        if (!WriteScreenshot(out / s->text)) Fail(1);
    }
    // Advanced only after the screenshots, so the next PumpInput looks for the following frame's
    // events.
    ++frame_;
}

void HeadlessHost::Present() {
    GraphicsDevice::Current().Present();
}

void HeadlessHost::Finished(Runtime& runtime) {
    // Checked at the end because a failed load does not itself stop the frames, yet the run must
    // not count as a success.
    if (SceneManager::loadFailures() > 0 || Resources::requiredAssetFailures() > 0) Fail(1);
    if (runtime.world().exceptionCount() > 0) {
        LogError("headless: " + std::to_string(runtime.world().exceptionCount()) +
                 " error(s) escaped into the frame loop");
        Fail(1);
    }
}

void HeadlessHost::ReleaseSurface() {
    context_.reset();
}

}  // namespace engine
