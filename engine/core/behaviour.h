// A component with an enabled flag and the lifecycle calls the world makes: Awake, OnEnable,
// Start, Update, LateUpdate, OnDisable, OnDestroy; it owns the routines it starts.
#pragma once

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {

class World;

class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour&) = delete;
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    /// Enabling or disabling calls OnEnable/OnDisable when the object is active.
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    /// Starts a routine owned by this behaviour; its first step runs inside this call.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class World;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool registered_ = false;
};

}  // namespace engine
