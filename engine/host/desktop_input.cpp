#include "engine/host/desktop_input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/platform/screen.h"

namespace engine {

DesktopInput::DesktopInput(ToScreen toScreen, FieldOfView fieldOfView)
    : toScreen_(std::move(toScreen)), fieldOfView_(std::move(fieldOfView)) {}

float DesktopInput::DegreesPerPixel() const {
    float fov = fieldOfView_ ? fieldOfView_() : 60.0f;
    if (!(fov > 0.1f && fov < 179.0f)) fov = 60.0f;
    const float height = static_cast<float>(std::max(Screen::height(), 1));
    // Pixels a radian is wide in the middle of the perspective picture.
    const float focal = 0.5f * height / std::tan(fov * kDeg2Rad * 0.5f);
    return kRad2Deg / focal;
}

bool DesktopInput::Turn(int key, float degrees) {
    switch (key) {
        case SDLK_LEFT:
            attitude_.TurnHeading(degrees);
            return true;
        case SDLK_RIGHT:
            attitude_.TurnHeading(-degrees);
            return true;
        case SDLK_UP:
            attitude_.Tilt(degrees);
            return true;
        case SDLK_DOWN:
            attitude_.Tilt(-degrees);
            return true;
        case SDLK_q:
            attitude_.Roll(degrees);
            return true;
        case SDLK_e:
            attitude_.Roll(-degrees);
            return true;
        default:
            return false;
    }
}

void DesktopInput::Advance(float seconds) {
    bool turned = false;
    for (HeldKey& h : held_) {
        const float before = h.seconds;
        h.seconds += seconds;
        // Only the time held past the delay turns; the tap's own step came at the press.
        const float past = h.seconds - std::max(before, kHoldDelay);
        if (past > 0) turned = Turn(h.key, past * kHoldRate) || turned;
    }
    if (turned) Publish();
}

void DesktopInput::Publish() const {
    Input::SetAttitude(attitude_.value());
    Input::SetGravity(attitude_.gravity());
}

void DesktopInput::Handle(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (ev.button.button == SDL_BUTTON_LEFT && !fingerDown_) {
                fingerDown_ = true;
                finger_ = toScreen_(ev.button.x, ev.button.y);
                Input::QueueTouch(0, TouchPhase::Began, finger_);
            } else if (ev.button.button == SDL_BUTTON_RIGHT) {
                rightDrag_ = true;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.button == SDL_BUTTON_LEFT && fingerDown_) {
                fingerDown_ = false;
                finger_ = toScreen_(ev.button.x, ev.button.y);
                Input::QueueTouch(0, TouchPhase::Ended, finger_);
            } else if (ev.button.button == SDL_BUTTON_RIGHT) {
                rightDrag_ = false;
            }
            break;
        case SDL_MOUSEMOTION:
            // A move to where the finger already is leaves it stationary in that frame.
            if (fingerDown_) {
                finger_ = toScreen_(ev.motion.x, ev.motion.y);
                Input::QueueTouch(0, TouchPhase::Moved, finger_);
            }
            if (rightDrag_ && (ev.motion.xrel != 0 || ev.motion.yrel != 0)) {
                // The picture follows the cursor, as a finger drags a map: dragging right turns
                // the view left, dragging down raises it. The drag is measured in screen pixels,
                // so a window shown scaled down turns as the screen it shows.
                const Vector2 to = toScreen_(ev.motion.x, ev.motion.y);
                const Vector2 from =
                    toScreen_(ev.motion.x - ev.motion.xrel, ev.motion.y - ev.motion.yrel);
                const float k = DegreesPerPixel();
                attitude_.TurnHeading((to.x - from.x) * k);
                attitude_.Tilt((from.y - to.y) * k);
                Publish();
            }
            break;
        case SDL_WINDOWEVENT:
            // A button let go outside a window that lost focus is never reported: the finger
            // is lifted, as a phone cancels touches it can no longer follow.
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                if (fingerDown_) Input::QueueTouch(0, TouchPhase::Canceled, finger_);
                fingerDown_ = rightDrag_ = false;
                held_.clear();  // nor is a key let go there
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = ev.type == SDL_KEYDOWN;
            const SDL_Keycode k = ev.key.keysym.sym;
            if (k == SDLK_ESCAPE || k == SDLK_BACKSPACE) {
                if (!ev.key.repeat) Input::QueueKey(KeyCode::Escape, down);
                break;
            }
            const auto at = std::find_if(held_.begin(), held_.end(),
                                         [&](const HeldKey& h) { return h.key == k; });
            if (!down) {
                if (at != held_.end()) held_.erase(at);
                break;
            }
            // The system's key repeat is not used: a held key turns by the frame clock.
            if (ev.key.repeat || at != held_.end()) break;
            if (k == SDLK_HOME || k == SDLK_r) {
                attitude_ = DeviceAttitude{};
                Publish();
                break;
            }
            if (!Turn(k, kKeyTurn)) break;
            held_.push_back({static_cast<int>(k), 0});
            Publish();
            break;
        }
        default:
            break;
    }
}

}  // namespace engine
