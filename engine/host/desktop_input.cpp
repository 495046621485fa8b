/*
 * Translates SDL events into the app's input along two paths. Touches and the back key are queued
 * on Input as they arrive, while turns first change the stored attitude and are then published as
 * attitude and gravity together. The finger and right-drag flags carry state between events, so
 * motion counts only after a press, and losing focus ends both. The two are independent: with both
 * buttons held, one motion event moves the finger and turns the attitude.
 */
#include "engine/host/desktop_input.h"

#include <SDL2/SDL.h>

#include "engine/input/input.h"

namespace engine {

DesktopInput::DesktopInput(ToScreen toScreen) : toScreen_(std::move(toScreen)) {}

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
            // Requires a finger that is down, so a release arriving after a focus loss has
            // cancelled the touch queues no second ending.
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
                // Like looking around: dragging right turns the view right, down tilts it down.
                attitude_.TurnHeading(-static_cast<float>(ev.motion.xrel) * kDragTurn);
                // SDL's y grows downward, hence the minus: dragging 40 pixels down tilts by -40 *
                // 0.25 = -10 degrees.
                attitude_.Tilt(-static_cast<float>(ev.motion.yrel) * kDragTurn);
                Publish();
            }
            break;
        case SDL_WINDOWEVENT:
            // A button let go outside a window that lost focus is never reported: the finger
            // is lifted, as a phone cancels touches it can no longer follow.
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // The focus event carries no position, so the touch is cancelled at the last one
                // stored.
                if (fingerDown_) Input::QueueTouch(0, TouchPhase::Canceled, finger_);
                fingerDown_ = rightDrag_ = false;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = ev.type == SDL_KEYDOWN;
            const SDL_Keycode k = ev.key.keysym.sym;
            if (k == SDLK_ESCAPE || k == SDLK_BACKSPACE) {
                // Auto-repeat is dropped, so holding the key queues one press and, on release, one
                // key-up.
                if (!ev.key.repeat) Input::QueueKey(KeyCode::Escape, down);
                break;
            }
            // Turns happen on presses only; repeats count here, so a held arrow keeps turning 3
            // degrees per event.
            if (!down) break;
            switch (k) {
                case SDLK_LEFT:
                    attitude_.TurnHeading(kKeyTurn);
                    break;
                case SDLK_RIGHT:
                    attitude_.TurnHeading(-kKeyTurn);
                    break;
                case SDLK_UP:
                    attitude_.Tilt(kKeyTurn);
                    break;
                case SDLK_DOWN:
                    attitude_.Tilt(-kKeyTurn);
                    break;
                case SDLK_q:
                    attitude_.Roll(kKeyTurn);
                    break;
                case SDLK_e:
                    attitude_.Roll(-kKeyTurn);
                    break;
                default:
                    // Returns rather than breaks, so a key that turns nothing skips the Publish
                    // below.
                    return;
            }
            Publish();
            break;
        }
        default:
            break;
    }
}

}  // namespace engine
