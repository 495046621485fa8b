/*
 * Looks the graphic up on request and stores no pointer itself.
 */
#include "engine/ui/base_mesh_effect.h"

#include "engine/core/scene_object.h"
#include "engine/ui/graphic.h"

namespace engine {

Graphic* BaseMeshEffect::graphic() const {
    return GetComponent<Graphic>();
}

}  // namespace engine
