// The bar behind the distance strip of a shared picture: it stretches from the strip's own
// rectangle (the banner's place, inside the fitted area) out to the canvas's left, right and
// bottom edges, so that in the picture the strip spans the whole width and reaches the bottom
// edge at every screen shape, as the home screen's bars fill what lies outside its area.
#pragma once

#include "engine/core/behaviour.h"

class ShareStripBar : public engine::Behaviour {
protected:
    /// After the updates, so it follows a strip that the fitters moved in this frame.
    void LateUpdate() override;
};

void RegisterShareStripBarTypes();
