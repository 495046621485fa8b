/*
 * After each frame's updates, once the picture's texture exists, copies the quad's longer side and
 * centre to this plane and the feed camera's orthographic size to the paint camera.
 */
#include "app/screens/camera/paint_plane_sizer.h"

#include <algorithm>

#include "app/screens/camera/open_cv_test.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/render/camera.h"

void PaintPlaneSizer::LateUpdate() {
    // Before the first picture the scene's placement stays; painting needs a picture anyway.
    if (!openCVTest || !openCVTest->texture || !(meshSize > 0)) return;
    engine::Transform* quad = openCVTest->transform();
    const engine::Vector3 frame = quad->localScale();
    // A 6 x 8 quad and a mesh 10 across give 0.8, so the plane spans 8 x 8 in its local x and z.
    const float side = std::max(frame.x, frame.y) / meshSize;
    engine::Transform* t = transform();
    if (t->localScale() != engine::Vector3{side, 1, side}) t->SetLocalScale({side, 1, side});
    const engine::Vector3 at = quad->position();
    const engine::Vector3 here = t->position();
    // Only x and y follow the quad; the plane keeps its own depth.
    if (here.x != at.x || here.y != at.y) t->SetPosition({at.x, at.y, here.z});
    if (feedCamera && paintCamera) paintCamera->orthographicSize = feedCamera->orthographicSize;
}

void RegisterPaintPlaneSizerTypes() {
    engine::TypeRegistry::Get()
        .Component<PaintPlaneSizer>("PaintPlaneSizer")
        .Field("openCVTest", &PaintPlaneSizer::openCVTest)
        .Field("feedCamera", &PaintPlaneSizer::feedCamera)
        .Field("paintCamera", &PaintPlaneSizer::paintCamera)
        .Field("meshSize", &PaintPlaneSizer::meshSize);
}
