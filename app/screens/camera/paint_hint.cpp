/*
 * Remembers the dab count on enabling and fades the hint's graphics once an update finds a
 * different one.
 */
#include "app/screens/camera/paint_hint.h"

#include "app/screens/camera/paint_test.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

void PaintHint::OnEnable() {
    // The count outlives wipes, so a later painting session may begin at 12 and fade the hint at
    // 13.
    dabsAtStart_ = paintTest ? paintTest->dabCount() : -1;
    faded_ = false;
    FadeTo(1, 0);
}

void PaintHint::Update() {
    if (faded_ || !paintTest) return;
    // Still -1 when paintTest was unset at enabling; the baseline is then taken here.
    if (dabsAtStart_ < 0) dabsAtStart_ = paintTest->dabCount();
    if (paintTest->dabCount() == dabsAtStart_) return;
    faded_ = true;
    FadeTo(0, fadeSeconds);
}

void PaintHint::FadeTo(float alpha, float seconds) {
    for (engine::Graphic* g : sceneObject()->GetComponentsInChildren<engine::Graphic>(true))
        g->CrossFadeAlpha(alpha, seconds);
}

void RegisterPaintHintTypes() {
    engine::TypeRegistry::Get()
        .Component<PaintHint>("PaintHint")
        .Field("paintTest", &PaintHint::paintTest)
        .Field("fadeSeconds", &PaintHint::fadeSeconds);
}
