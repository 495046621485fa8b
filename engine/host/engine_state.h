// The one place that resets what the engine keeps for the length of a process between worlds.
#pragma once

namespace engine {

/// Puts the engine's process-wide state back to its start: the UI layer's lists and renderer,
/// the ad network's banners and records, the screen, input, the quit request and the master
/// volume. The runtime and
/// the test host call it when a world begins and after it ends, so nothing one world leaves
/// behind reaches the next. Settings a host makes before its world (folders, language, the URL
/// mode, the graphics device, the persistent store, the assets root) and the ad network's
/// start-up are not touched.
void ResetEngineState();

}  // namespace engine
