// A behaviour that records its lifecycle calls, for engine tests.
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace testing_support {

class Probe : public engine::Behaviour {
public:
    std::string label;
    engine::Ref<engine::SceneObject> target;
    engine::Ref<Probe> other;
    engine::Event<> onPing;
    int pings = 0;
    bool throwInUpdate = false;

    /// Calls of every probe, in order, as "<label>.<call>".
    static std::vector<std::string>& Calls();
    void Ping() { ++pings; }

protected:
    void Awake() override { Record("Awake"); }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override { Record("Start"); }
    void Update() override;
    void LateUpdate() override { Record("LateUpdate"); }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override { Record("OnDestroy"); }

private:
    void Record(const char* call) { Calls().push_back(label + "." + call); }
};

/// Registers Probe (fields label, target, other, onPing; method Ping).
void RegisterProbe();

}  // namespace testing_support
