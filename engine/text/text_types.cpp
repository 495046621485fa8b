/*
 * Records the names and values of both overflow enums in the type registry, once however often it
 * is called.
 */
#include "engine/text/text_types.h"

#include "engine/core/type_registry.h"
#include "engine/text/text_layout.h"

namespace engine {

void RegisterTextTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    TypeRegistry& r = TypeRegistry::Get();
    r.Enum<HorizontalOverflow>({{"Wrap", 0}, {"Overflow", 1}});
    r.Enum<VerticalOverflow>({{"Truncate", 0}, {"Overflow", 1}});
}

}  // namespace engine
