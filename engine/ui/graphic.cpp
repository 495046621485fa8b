/*
 * Supplies the shared behaviour of drawable UI elements: finding their canvas, building their mesh
 * and fading their tint. BuildMesh is the entry for geometry and calls down through
 * OnPopulateSubMesh to OnPopulateMesh before the mesh effects run. Fades store only their end
 * points and start time; currentTint works out the colour whenever it is asked, so no per-frame
 * update is needed.
 */
#include "engine/ui/graphic.h"

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/render/material.h"
#include "engine/ui/base_mesh_effect.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

// Climbs from this object to the first enabled canvas and keeps the answer in canvas_, a pass
// cache; with no such canvas the result is null, so callers must check it.
Canvas* Graphic::canvas() const {
    return canvas_.Get([this]() -> Canvas* {
        for (const SceneObject* o = sceneObject(); o; o = o->parent()) {
            // Within a pass, a graphic above that knows its canvas ends the walk: the canvas at
            // or above it is the one at or above this graphic too.
            if (o != sceneObject())
                for (const auto& c : o->components())
                    if (auto* g = dynamic_cast<const Graphic*>(c.get()))
                        if (Canvas* const* known = g->canvas_.Find()) return *known;
            // Runs after the cache lookup for the same object, whose cached answer already takes
            // that object's own canvas into account.
            for (const auto& c : o->components())
                if (auto* canvas = dynamic_cast<Canvas*>(c.get()); canvas && canvas->enabled())
                    return canvas;
        }
        return nullptr;
    });
}

RectTransform* Graphic::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

std::shared_ptr<Texture> Graphic::mainTextureFor(int) const {
    return material ? material->mainTexture() : nullptr;
}

std::shared_ptr<Material> Graphic::materialFor(int) const {
    return material;
}

void Graphic::Awake() {
    if (auto* rt = rectTransform()) rt->ApplyPendingPose();
}

// Leaves the mesh empty when the object has no RectTransform.
void Graphic::OnPopulateMesh(VertexHelper& vh) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    const Rect r = rt->rect();
    const Color32 white{255, 255, 255, 255};
    UIVertex q[4];
    // Corners run bottom-left, top-left, top-right, bottom-right, and the texture coordinates
    // below follow the same order.
    q[0].position = {r.xMin(), r.yMin(), 0};
    q[1].position = {r.xMin(), r.yMax(), 0};
    q[2].position = {r.xMax(), r.yMax(), 0};
    q[3].position = {r.xMax(), r.yMin(), 0};
    q[0].uv0 = {0, 0};
    q[1].uv0 = {0, 1};
    q[2].uv0 = {1, 1};
    q[3].uv0 = {1, 0};
    for (auto& v : q) v.color = white;
    vh.AddUIVertexQuad(q);
}

// A subclass that reports more than one sub-mesh must override this, since other indices emit
// nothing here.
void Graphic::OnPopulateSubMesh(VertexHelper& vh, int subMesh) {
    if (subMesh == 0) OnPopulateMesh(vh);
}

// Clears first so that a reused helper carries nothing over, then populates, then lets each active
// effect modify the result of the steps before it.
void Graphic::BuildMesh(VertexHelper& vh, int subMesh) {
    vh.Clear();
    OnPopulateSubMesh(vh, subMesh);
    if (!sceneObject()) return;
    // Effects may add or remove components of their own: walk a snapshot.
    const auto effects = sceneObject()->GetComponents<BaseMeshEffect>();
    for (BaseMeshEffect* e : effects)
        if (e->isActiveAndEnabled()) e->ModifyMesh(vh);
}

// Starts from the tint as it stands, so a fade that interrupts another continues without a jump.
// The tint has to be read before the fields it is computed from are overwritten.
void Graphic::CrossFadeColor(const Color& target, float duration, bool, bool useAlpha) {
    const Color now = currentTint();
    tintFrom_ = now;
    // Without useAlpha the current alpha is both start and end, which freezes an alpha fade still
    // in progress.
    tintTo_ = useAlpha ? target : Color(target.r, target.g, target.b, now.a);
    tintStart_ = Time::timeAsDouble();
    // Zero makes currentTint return the target at once and avoids a division by zero.
    tintDuration_ = duration > 0 ? duration : 0;
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool) {
    const Color now = currentTint();
    tintFrom_ = now;
    tintTo_ = Color(now.r, now.g, now.b, alpha);
    tintStart_ = Time::timeAsDouble();
    tintDuration_ = duration > 0 ? duration : 0;
}

Color Graphic::currentTint() const {
    if (tintDuration_ <= 0) return tintTo_;
    // A fade of 0.2 seconds read 0.05 seconds after its start gives t = 0.25. The subtraction is
    // done in double so that small steps survive a large clock value.
    const float t = static_cast<float>((Time::timeAsDouble() - tintStart_) / tintDuration_);
    return Color::Lerp(tintFrom_, tintTo_, t);
}

// Tests geometry alone; raycastTarget and the enabled state are not consulted.
bool Graphic::ContainsScreenPoint(Vector2 screenPoint, const Camera* camera) const {
    const RectTransform* rt = rectTransform();
    return rt && RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, camera);
}

}  // namespace engine
