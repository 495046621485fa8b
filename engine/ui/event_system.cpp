#include "engine/ui/event_system.h"

#include <algorithm>
#include <functional>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/canvas_draw_order.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_state.h"

namespace engine {

namespace {
std::vector<Ref<EventSystem>>& Stack() {
    return UiState::Get().eventSystems;
}

bool Eligible(Component* c) {
    auto* b = dynamic_cast<Behaviour*>(c);
    return !b || b->isActiveAndEnabled();
}

template <class I>
bool HasHandler(const SceneObject* o) {
    for (const auto& c : o->components())
        if (dynamic_cast<I*>(c.get()) && Eligible(c.get())) return true;
    return false;
}

/// The first object at or above `go` with an enabled handler of kind I.
template <class I>
SceneObject* GetEventHandler(SceneObject* go) {
    for (SceneObject* o = go; o; o = o->parent())
        if (HasHandler<I>(o)) return o;
    return nullptr;
}

/// Calls every handler of kind I on `o`.
template <class I>
bool Execute(SceneObject* o, const std::function<void(I&)>& call) {
    if (!o) return false;
    // Handlers may destroy or add components: call over a snapshot and re-check each one.
    std::vector<Ref<Component>> targets;
    for (const auto& c : o->components())
        if (dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
    bool any = false;
    for (const auto& r : targets) {
        Component* c = r.Get();
        if (!c || !Eligible(c)) continue;
        call(*dynamic_cast<I*>(c));
        any = true;
    }
    return any;
}

/// Calls the handlers of the first object at or above `go` that has one; returns that object
/// as a checked reference, since the handlers may destroy it.
template <class I>
Ref<SceneObject> ExecuteHierarchy(SceneObject* go, const std::function<void(I&)>& call) {
    Ref<SceneObject> h = GetEventHandler<I>(go);
    if (h) Execute<I>(h.Get(), call);
    return h;
}

std::vector<SceneObject*> Chain(SceneObject* o) {
    std::vector<SceneObject*> out;
    for (; o; o = o->parent()) out.push_back(o);
    return out;
}

/// Moves the object under the finger to `now`: exit handlers for the objects it leaves, enter
/// handlers for those it reaches. Reads nothing but `e`, so it may run for a finger taken out
/// of a system that a handler has destroyed.
void UpdateEnter(PointerEventData& e, SceneObject* now) {
    SceneObject* old = e.pointerEnter.Get();
    if (old == now) return;
    const auto oldChain = Chain(old), newChain = Chain(now);
    auto contains = [](const std::vector<SceneObject*>& v, SceneObject* o) {
        return std::find(v.begin(), v.end(), o) != v.end();
    };
    // Collect the objects first: handlers may reparent or destroy them.
    std::vector<Ref<SceneObject>> exits, enters;
    for (SceneObject* o : oldChain)
        if (!contains(newChain, o)) exits.emplace_back(o);
    for (SceneObject* o : newChain)
        if (!contains(oldChain, o)) enters.emplace_back(o);
    e.pointerEnter = now;
    for (auto& r : exits)
        Execute<IPointerExitHandler>(r.Get(), [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
    for (auto& r : enters)
        Execute<IPointerEnterHandler>(r.Get(),
                                      [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
}

void RemoveFromStack(const EventSystem* system) {
    auto& s = Stack();
    s.erase(std::remove_if(s.begin(), s.end(),
                           [system](const Ref<EventSystem>& r) { return !r || r.Get() == system; }),
            s.end());
}
}  // namespace

EventSystem* EventSystem::current() {
    auto& s = Stack();
    for (auto it = s.rbegin(); it != s.rend(); ++it)
        if (*it && (*it)->isActiveAndEnabled()) return it->Get();
    return nullptr;
}

void EventSystem::OnEnable() {
    RemoveFromStack(this);
    Stack().push_back(this);
}

void EventSystem::OnDisable() {
    // Off the stack before any handler runs: a handler below may switch this system on again,
    // and its OnEnable must leave it on the stack.
    RemoveFromStack(this);
    // Fingers down on controls are let go, so nothing stays pressed while input is off. The
    // handlers may switch this system on again (new touches then go into pointers_) or destroy
    // it: take the fingers out first and release them from that snapshot by index, touching no
    // member of this system once the first handler has run.
    std::vector<PointerEventData> fingers;
    for (auto& entry : pointers_) fingers.push_back(entry.second);
    pointers_.clear();
    for (size_t i = 0; i < fingers.size(); ++i) {
        PointerEventData& e = fingers[i];
        Execute<IPointerUpHandler>(e.pointerPress.Get(),
                                   [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        if (e.dragging)
            Execute<IEndDragHandler>(e.pointerDrag.Get(),
                                     [&](IEndDragHandler& h) { h.OnEndDrag(e); });
        UpdateEnter(e, nullptr);
    }
}

void EventSystem::OnDestroy() {
    RemoveFromStack(this);
}

void EventSystem::SetSelectedGameObject(SceneObject* object) {
    if (selected_.Get() == object) return;
    selected_ = object;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screen) {
    std::vector<RaycastResult> out;
    RaycastAll(screen, out);
    return out;
}

void EventSystem::RaycastAll(Vector2 screen, std::vector<RaycastResult>& out) {
    Canvas::ForceUpdateCanvases();
    // Reads the tree without changing it: rects and matrices are worked out once per object.
    HierarchyPass pass;
    out.clear();
    // Kept for their storage: a finger held down raycasts every frame.
    thread_local std::vector<CanvasDrawGroup> groups;
    CanvasDrawOrder::Collect(groups);
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
        Camera* cam = g->mode == RenderMode::ScreenSpaceOverlay ? nullptr : g->camera;
        if (g->mode != RenderMode::ScreenSpaceOverlay &&
            (!cam || !cam->pixelRect().Contains(screen)))
            continue;
        for (auto it = g->graphics.rbegin(); it != g->graphics.rend(); ++it) {
            Graphic* gr = *it;
            if (!gr->raycastTarget) continue;
            const RectTransform* rt = gr->rectTransform();
            if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, screen, cam))
                continue;
            RaycastResult r;
            r.gameObject = gr->sceneObject();
            r.camera = cam;
            r.screenPosition = screen;
            RectTransformUtility::ScreenPointToWorldPointInRectangle(*rt, screen, cam,
                                                                     r.worldPosition);
            r.sortingOrder = g->sortingOrder;
            out.push_back(r);
        }
    }
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    for (const auto& [id, e] : pointers_)
        if ((pointerId < 0 || id == pointerId) && e.pointerEnter) return true;
    return false;
}

void EventSystem::Update() {
    if (current() == this) Process();
}

void EventSystem::Process() {
    if (processedFrame_ == Time::frameCount()) return;
    processedFrame_ = Time::frameCount();
    for (const Touch& t : Input::touches()) {
        if (t.phase == TouchPhase::Began) {
            PointerEventData fresh;
            fresh.pointerId = t.fingerId;
            fresh.position = fresh.pressPosition = t.position;
            pointers_[t.fingerId] = fresh;
        }
        auto it = pointers_.find(t.fingerId);
        if (it == pointers_.end()) continue;  // went down while input was off
        // Dispatch on a copy: a handler may switch this event system off (a scene swap does),
        // which clears pointers_ under our feet.
        PointerEventData e = it->second;
        Ref<EventSystem> self(this);
        e.Reset();
        e.delta = t.position - e.position;
        e.position = t.position;
        thread_local std::vector<RaycastResult> hits;  // kept for its storage
        RaycastAll(t.position, hits);
        e.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
        hits.clear();
        SceneObject* over = e.pointerCurrentRaycast.gameObject.Get();
        switch (t.phase) {
            case TouchPhase::Began:
                UpdateEnter(e, over);
                Press(e, e.pointerCurrentRaycast);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                UpdateEnter(e, over);
                Move(e);
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                if (t.phase == TouchPhase::Canceled) e.eligibleForClick = false;
                Release(e);
                UpdateEnter(e, nullptr);
                break;
        }
        // A handler may have disabled or destroyed this event system.
        if (!self) return;
        const bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        if (auto still = pointers_.find(t.fingerId); still != pointers_.end()) {
            if (ended)
                pointers_.erase(still);
            else
                still->second = e;
        }
        if (current() != this) return;
    }
}

void EventSystem::Press(PointerEventData& e, const RaycastResult& hit) {
    SceneObject* go = hit.gameObject.Get();
    e.eligibleForClick = true;
    e.pressPosition = e.position;
    e.pointerPressRaycast = hit;
    e.useDragThreshold = true;
    e.rawPointerPress = go;
    // Pressing anything that is not the selected control clears the selection.
    if (GetEventHandler<Selectable>(go) != selected_.Get()) SetSelectedGameObject(nullptr);
    Ref<SceneObject> pressed = ExecuteHierarchy<IPointerDownHandler>(
        go, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
    // The down handlers may have destroyed the object pressed: re-read it.
    go = e.pointerPressRaycast.gameObject.Get();
    if (!pressed) pressed = GetEventHandler<IPointerClickHandler>(go);
    e.pointerPress = pressed;
    e.clickTime = Time::time();
    e.pointerDrag = GetEventHandler<IDragHandler>(go);
    if (e.pointerDrag)
        Execute<IInitializePotentialDragHandler>(
            e.pointerDrag.Get(),
            [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
}

void EventSystem::Move(PointerEventData& e) {
    SceneObject* drag = e.pointerDrag.Get();
    if (!drag) return;
    if (!e.dragging) {
        const float moved = (e.position - e.pressPosition).magnitude();
        if (!e.useDragThreshold || moved >= static_cast<float>(pixelDragThreshold)) {
            Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
            e.dragging = true;
        }
    }
    if (!e.dragging || (e.delta.x == 0 && e.delta.y == 0)) return;
    // A drag taken by another object than the press ends the press: no click follows. (Re-read
    // the drag object: a begin-drag handler may have destroyed it.)
    if (e.pointerPress.Get() != e.pointerDrag.Get()) {
        Execute<IPointerUpHandler>(e.pointerPress.Get(),
                                   [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        e.eligibleForClick = false;
        e.pointerPress = nullptr;
        e.rawPointerPress = nullptr;
    }
    Execute<IDragHandler>(e.pointerDrag.Get(), [&](IDragHandler& h) { h.OnDrag(e); });
}

void EventSystem::Release(PointerEventData& e) {
    SceneObject* pressed = e.pointerPress.Get();
    Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    SceneObject* clickHere =
        GetEventHandler<IPointerClickHandler>(e.pointerCurrentRaycast.gameObject.Get());
    if (pressed && pressed == clickHere && e.eligibleForClick && e.pointerPress) {
        e.clickCount = 1;
        Execute<IPointerClickHandler>(pressed,
                                      [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    }
    if (e.dragging && e.pointerDrag)
        Execute<IEndDragHandler>(e.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    e.eligibleForClick = false;
    e.pointerPress = nullptr;
    e.rawPointerPress = nullptr;
    e.pointerDrag = nullptr;
    e.dragging = false;
}

}  // namespace engine
