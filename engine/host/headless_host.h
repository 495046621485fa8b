// The headless host: renders offscreen at a fixed step, plays an input script, writes
// screenshots and exits with a status scripted runs can check.
#pragma once

#include "engine/host/host_options.h"
#include "engine/host/input_script.h"
#include "engine/host/runtime.h"

namespace engine {

/// Runs to the end of the script or --frames; returns the exit status (0 ok, 1 failure).
int RunHeadless(const HostOptions& options, Runtime::Registration registerApp);

/// Queues a script's tap, touch or key, or sets its attitude or gravity (other kinds are the
/// host's own business and are ignored here).
void ApplyInputEvent(const ScriptEvent& event);

/// True, with a line on stderr saying the run stops, once an asset the application cannot run
/// without has failed to load (both hosts then end with exit status 1).
bool RequiredAssetFailed();

/// Writes the drawn frame of the current device's screen to a PNG; false on failure.
bool WriteScreenshot(const std::filesystem::path& file);

}  // namespace engine
