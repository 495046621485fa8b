/*
 * Passes a behaviour's enabling and routine calls on to the current world and its scheduler. With
 * no world, SetEnabled changes the flag without notifying, the stop calls do nothing, and
 * StartRoutine logs an error and returns an empty handle.
 */
#include "engine/core/behaviour.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    // Set before the world is told, so that code it runs in response already sees the new state.
    enabled_ = value;
    HierarchyPass::Invalidate();
    if (World* w = World::Current()) w->OnBehaviourEnabled(this, value);
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && sceneObject() && sceneObject()->activeInHierarchy();
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    World* w = World::Current();
    if (!w) {
        LogError("Behaviour::StartRoutine(): no world is running");
        return {};
    }
    // Tests the object, not `enabled_`: a disabled behaviour on an active object can still start
    // routines.
    if (!sceneObject() || !sceneObject()->activeInHierarchy()) {
        LogError("Behaviour::StartRoutine(): '" + objectName() + "' is inactive; the routine of " +
                 typeName() + " was not started");
        return {};
    }
    return w->scheduler().Start(std::move(routine), this);
}

void Behaviour::StopRoutine(const RoutineHandle& handle) {
    if (World* w = World::Current(); w && handle) w->scheduler().Stop(handle.state());
}

void Behaviour::StopAllRoutines() {
    if (World* w = World::Current()) w->scheduler().StopAllOf(this);
}

}  // namespace engine
