#include "engine/input/input.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "engine/core/log.h"

namespace engine {
namespace {

struct TouchEvent {
    int fingerId;
    TouchPhase phase;
    Vector2 position;
};

struct KeyEvent {
    int key;
    bool down;
};

struct InputState {
    std::vector<TouchEvent> touchQueue;
    std::vector<TouchEvent> laterTouches;  // ApplyTouches' lists, kept for their storage
    std::vector<int> waitingFingers;
    std::vector<KeyEvent> keyQueue;
    std::vector<Touch> touches;
    std::unordered_set<int> held, down, up;
    Gyroscope gyro;
};

InputState& State() {
    static InputState state;
    return state;
}

Touch* FindTouch(std::vector<Touch>& touches, int fingerId) {
    for (Touch& t : touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

void MoveTo(Touch& t, Vector2 position) {
    if (position == t.position) return;
    t.deltaPosition += position - t.position;
    t.position = position;
    t.phase = TouchPhase::Moved;
}

void ApplyTouches(InputState& s) {
    // Touches reported ended last frame are gone; the rest are still until an event says otherwise.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    // A finger that began or ended in this frame must show that phase for the whole frame,
    // so its later events (and every event after them, to keep their order) wait a frame.
    std::vector<TouchEvent>& later = s.laterTouches;
    std::vector<int>& waiting = s.waitingFingers;
    later.clear();
    waiting.clear();
    for (const TouchEvent& ev : s.touchQueue) {
        if (std::find(waiting.begin(), waiting.end(), ev.fingerId) != waiting.end()) {
            later.push_back(ev);
            continue;
        }
        Touch* t = FindTouch(s.touches, ev.fingerId);
        if (!t) {
            // An end for a finger never seen is dropped; a move of an unknown finger starts it.
            if (ev.phase == TouchPhase::Ended || ev.phase == TouchPhase::Canceled) continue;
            s.touches.push_back(Touch{ev.fingerId, ev.position, {}, TouchPhase::Began});
            waiting.push_back(ev.fingerId);
            continue;
        }
        switch (ev.phase) {
            case TouchPhase::Began:
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                MoveTo(*t, ev.position);
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                t->deltaPosition += ev.position - t->position;
                t->position = ev.position;
                t->phase = ev.phase;
                waiting.push_back(ev.fingerId);
                break;
        }
    }
    std::swap(s.touchQueue, later);
    later.clear();
}

void ApplyKeys(InputState& s) {
    s.down.clear();
    s.up.clear();
    // As with touches: a key pressed and released between two frames is down for one frame.
    std::vector<KeyEvent> later;
    std::unordered_set<int> waiting;
    for (const KeyEvent& ev : s.keyQueue) {
        if (waiting.count(ev.key)) {
            later.push_back(ev);
            continue;
        }
        if (ev.down && !s.held.count(ev.key)) {
            s.held.insert(ev.key);
            s.down.insert(ev.key);
            waiting.insert(ev.key);
        } else if (!ev.down && s.held.count(ev.key)) {
            s.held.erase(ev.key);
            s.up.insert(ev.key);
            waiting.insert(ev.key);
        }
        // A repeated press of a held key, or a release of a key never pressed, changes nothing.
    }
    s.keyQueue = std::move(later);
}

}  // namespace

int Input::touchCount() {
    return static_cast<int>(State().touches.size());
}

Touch Input::GetTouch(int index) {
    const auto& touches = State().touches;
    if (index < 0 || index >= static_cast<int>(touches.size())) {
        LogError("Input::GetTouch(): index " + std::to_string(index) + " out of range (" +
                 std::to_string(touches.size()) + " touches)");
        return Touch{};
    }
    return touches[static_cast<size_t>(index)];
}

const std::vector<Touch>& Input::touches() {
    return State().touches;
}

bool Input::GetKeyDown(KeyCode key) {
    return State().down.count(static_cast<int>(key)) > 0;
}
bool Input::GetKey(KeyCode key) {
    return State().held.count(static_cast<int>(key)) > 0;
}
bool Input::GetKeyUp(KeyCode key) {
    return State().up.count(static_cast<int>(key)) > 0;
}

Gyroscope& Input::gyro() {
    return State().gyro;
}

void Input::QueueTouch(int fingerId, TouchPhase phase, Vector2 position) {
    State().touchQueue.push_back(TouchEvent{fingerId, phase, position});
}

void Input::QueueKey(KeyCode key, bool down) {
    if (key == KeyCode::None) return;
    State().keyQueue.push_back(KeyEvent{static_cast<int>(key), down});
}

void Input::SetAttitude(Quaternion attitude) {
    State().gyro.attitude_ = attitude;
}
void Input::SetGravity(Vector3 gravity) {
    State().gyro.gravity_ = gravity;
}

void Input::BeginFrame() {
    InputState& s = State();
    ApplyTouches(s);
    ApplyKeys(s);
}

void Input::Reset() {
    State() = InputState{};
}

}  // namespace engine
