/*
 * Registers the empty marker component AdArea with the type registry.
 */
#include "app/services/ad_area.h"

#include "engine/core/type_registry.h"

void RegisterAdAreaTypes() {
    engine::TypeRegistry::Get().Component<AdArea>("AdArea");
}
