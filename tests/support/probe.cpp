/*
 * Holds the call log shared by all probes and registers Probe's fields and method by name.
 */
#include "tests/support/probe.h"

#include <stdexcept>

#include "engine/core/type_registry.h"

namespace testing_support {

std::vector<std::string>& Probe::Calls() {
    static std::vector<std::string> calls;
    return calls;
}

void Probe::Update() {
    // Recorded before the throw, so the log shows the call even when it fails.
    Record("Update");
    if (throwInUpdate) throw std::runtime_error("boom");
}

void RegisterProbe() {
    engine::TypeRegistry::Get()
        .Component<Probe>("Probe")
        .Field("label", &Probe::label)
        .Field("target", &Probe::target)
        .Field("other", &Probe::other)
        .Field("onPing", &Probe::onPing)
        .Method("Ping", &Probe::Ping);
}

}  // namespace testing_support
