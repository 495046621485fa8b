// Registers the UI kinds (canvases, rect transforms, graphics, labels, controls, the event
// system, cameras) with the type registry so data files can make them.
#pragma once

namespace engine {

/// Registers every UI kind, its fields, enums and bindable methods. Safe to call twice.
void RegisterUiTypes();

}  // namespace engine
