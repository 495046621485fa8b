// Copies a sized sprite's world scale onto this object every frame, after the updates (so it
// sees this frame's size): the scale a particle system of that sprite's size would take.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace engine {
class TypeRegistry;
}

namespace Vorlent {

class SpriteSizer;

class SpriteParticleSizer : public engine::Behaviour {
public:
    engine::Ref<SpriteSizer> targetSpriteSizer;

protected:
    void LateUpdate() override;
};

/// Registers SpriteParticleSizer.
void RegisterSpriteParticleSizerTypes(engine::TypeRegistry& registry);

}  // namespace Vorlent
