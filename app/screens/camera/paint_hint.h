// The hint that says how to paint: shown each time paint mode begins, it fades away once the
// first dab is laid, so it stands in the way of no stroke.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"

class PaintTest;

class PaintHint : public engine::Behaviour {
public:
    engine::Ref<PaintTest> paintTest;  ///< set in the scene
    float fadeSeconds = 0.5f;

protected:
    void OnEnable() override;
    void Update() override;

private:
    void FadeTo(float alpha, float seconds);
    long long dabsAtStart_ = -1;
    bool faded_ = false;
};

void RegisterPaintHintTypes();
