// Registration of the colour-tween kinds (ColorFromGoToUI, SpriteColorTween,
// ChildrenMulColorUI) with the type registry.
#pragma once

/// Registers the colour-tween kinds, their fields and enums.
void RegisterColorTweenTypes();
