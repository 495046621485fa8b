// Registers the names of the text layer's enums (layout overflow modes) for data files.
#pragma once

namespace engine {

/// Registers the text layer's enum names with the type registry. Safe to call twice.
void RegisterTextTypes();

}  // namespace engine
