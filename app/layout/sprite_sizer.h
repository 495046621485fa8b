// Keeps a sprite at a given height or width, measured in its parent's space, in world units or
// in another object's space, every frame; the other side keeps the sprite's proportions.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace engine {
class Transform;
class TypeRegistry;
}  // namespace engine

namespace Vorlent {

class SpriteSizer : public engine::Behaviour {
public:
    enum class Orientation : int { Vertical = 0, Horizontal = 1 };
    enum class SpaceMode : int { Local = 0, World = 1, Target = 2 };

    /// The wanted height (Vertical) or width (Horizontal).
    float size = 1;
    Orientation orientation = Orientation::Vertical;
    SpaceMode spaceMode = SpaceMode::Local;
    /// The space of mode Target.
    engine::Ref<engine::Transform> spaceTarget;

protected:
    void Update() override;
};

/// Registers SpriteSizer and its enums.
void RegisterSpriteSizerTypes(engine::TypeRegistry& registry);

}  // namespace Vorlent
