/*
 * Mirrors the scale of a sized sprite, and keeps the last scale when the target is gone.
 */
#include "app/layout/sprite_particle_sizer.h"

#include "app/layout/sprite_sizer.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"

namespace Vorlent {

void SpriteParticleSizer::LateUpdate() {
    const SpriteSizer* sizer = targetSpriteSizer.Get();
    if (!sizer || !sizer->transform()) return;
    // A world scale goes into a local one, so the two sizes agree only while this object's parents
    // are unscaled.
    const engine::Vector3 l = sizer->transform()->lossyScale();
    // Depth follows the side that the sizer controls.
    const float z = sizer->orientation == SpriteSizer::Orientation::Vertical ? l.y : l.x;
    transform()->SetLocalScale({l.x, l.y, z});
}

void RegisterSpriteParticleSizerTypes(engine::TypeRegistry& registry) {
    registry.Component<SpriteParticleSizer>("SpriteParticleSizer")
        .Field("targetSpriteSizer", &SpriteParticleSizer::targetSpriteSizer);
}

}  // namespace Vorlent
