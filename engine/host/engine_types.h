// Registers every component kind, record and asset loader of the engine, once per process.
#pragma once

namespace engine {

/// Registers the engine's kinds with the type registry and its asset loaders with
/// Resources. Safe to call more than once.
void RegisterEngineTypes();

}  // namespace engine
