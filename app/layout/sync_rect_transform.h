// Copies the whole placement of one UI rectangle onto this one every frame, after the
// updates: a rectangle elsewhere in the tree that follows a fitted area wherever it goes.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace engine {
class RectTransform;
class TypeRegistry;
}  // namespace engine

namespace Vorlent {

class SyncRectTransform : public engine::Behaviour {
public:
    engine::Ref<engine::RectTransform> target;

protected:
    void LateUpdate() override;
};

/// Registers SyncRectTransform.
void RegisterSyncRectTransformTypes(engine::TypeRegistry& registry);

}  // namespace Vorlent
