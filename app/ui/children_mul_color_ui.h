// Multiplies the colours of every UI image, text and raw image below its object by one
// colour, for drawing only: it multiplies after the updates and puts the real colours back
// at the end of the frame, so code in its updates always sees the unmultiplied colours.
// Nested instances compose (their multipliers multiply) in either order of their passes.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"

namespace engine {
class SceneObject;
}

class ChildrenMulColorUI : public engine::Behaviour {
public:
    /// The multiplier that owners set.
    engine::Color color = engine::Color::white();

    /// The extra multiplier an enclosing instance sets for one frame (white otherwise).
    engine::Color targetColor() const { return targetColor_; }
    /// True from this instance's pass until the end of that frame.
    bool updating() const { return updating_; }

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Item {
        engine::Ref<engine::Graphic> graphic;    // an image, UI text or raw image...
        engine::Ref<ChildrenMulColorUI> nested;  // ...or a nested instance
        engine::Color color;                     // colour (or nested targetColor) to restore
        bool inChild = false;  // recorded below a nested instance that already ran
    };

    void Apply(engine::SceneObject* object, bool inChild);
    void Record(engine::Graphic* graphic, const engine::Color& m, bool inChild);
    void Restore();
    engine::Routine RestoreRoutin();

    engine::Color targetColor_ = engine::Color::white();
    bool updating_ = false;
    std::vector<Item> itemList;
    engine::RoutineHandle restorer_;
};
