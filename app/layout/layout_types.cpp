/*
 * Fills the shared type registry with the layout components and the value types their fields use.
 * One call to RegisterLayoutTypes does it all; the anchor enum and RectOffset are entered before
 * the components that have fields of those types.
 */
#include "app/layout/layout_types.h"

#include "app/layout/camera_mask_bar.h"
#include "app/layout/canvas_in_safe_area.h"
#include "app/layout/canvas_mask_bar.h"
#include "app/layout/canvas_on_2d_helper.h"
#include "app/layout/orthographic_sizer.h"
#include "app/layout/rect_offset.h"
#include "app/layout/safe_rect_on_2d.h"
#include "app/layout/sprite_particle_sizer.h"
#include "app/layout/sprite_sizer.h"
#include "app/layout/sync_rect_transform.h"
#include "app/services/safe_area_helper.h"
#include "engine/core/type_registry.h"

void RegisterLayoutTypes() {
    engine::TypeRegistry& registry = engine::TypeRegistry::Get();
    // The names and numbers are a hand-kept copy of the enum, so a change to
    // SafeAreaHelper::Anchor must be repeated here.
    registry.Enum<SafeAreaHelper::Anchor>({{"Left", 0}, {"Right", 1}, {"Top", 2}, {"Bottom", 3}});
    registry.Record<Vorlent::RectOffset>("RectOffset")
        .Field("left", &Vorlent::RectOffset::left)
        .Field("right", &Vorlent::RectOffset::right)
        .Field("top", &Vorlent::RectOffset::top)
        .Field("bottom", &Vorlent::RectOffset::bottom);
    Vorlent::RegisterCanvasInSafeAreaTypes(registry);
    Vorlent::RegisterCanvasMaskBarTypes(registry);
    Vorlent::RegisterOrthographicSizerTypes(registry);
    Vorlent::RegisterCameraMaskBarTypes(registry);
    Vorlent::RegisterCanvasOn2DHelperTypes(registry);
    Vorlent::RegisterSafeRectOn2DTypes(registry);
    Vorlent::RegisterSpriteSizerTypes(registry);
    Vorlent::RegisterSpriteParticleSizerTypes(registry);
    Vorlent::RegisterSyncRectTransformTypes(registry);
}
