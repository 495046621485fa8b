#include "engine/frame/frame_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/frame/banner_placeholders.h"
#include "engine/frame/draw_preparation.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/sorting_group.h"
#include "engine/render/sorting_layers.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_renderer.h"

namespace engine {
namespace {

/// A blended renderer, a canvas group that sorts among renderers, or a sorting group
/// (whose members sort among themselves).
struct SortNode {
    Renderer* renderer = nullptr;  // null for a canvas or a group
    Canvas* canvas = nullptr;      // null for a renderer or a group
    int layer = 0;
    int order = 0;
    float distance = 0;
    std::vector<SortNode> members;
};

/// One step of a camera's blended pass: a renderer or a canvas group.
struct DrawItem {
    Renderer* renderer = nullptr;
    Canvas* canvas = nullptr;
};

/// A stable sort that needs no buffer for the short lists a frame sorts (std::stable_sort
/// takes a temporary one on every call).
template <class It, class Less>
void StableSort(It first, It last, Less less) {
    if (last - first > 64) {
        std::stable_sort(first, last, less);
        return;
    }
    for (It i = first; i != last; ++i)
        for (It j = i; j != first && less(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
}

struct Collector {
    const Camera* cameraPtr = nullptr;
    Matrix4x4 worldToCamera;
    Vector3 eye;
    std::vector<std::pair<float, Renderer*>> opaque;
    SortNode top;

    const Camera& camera() const { return *cameraPtr; }
    void Reset(const Camera& c) {
        cameraPtr = &c;
        const Transform* t = c.transform();
        worldToCamera = c.worldToCameraMatrix();
        eye = t ? t->position() : Vector3{};
        opaque.clear();
        top.members.clear();
    }

    float DistanceTo(Vector3 p) const {
        // Orthographic views sort along the view axis, so that sprites side by side on one
        // plane keep their hierarchy order; perspective views by distance from the eye.
        if (camera().orthographic) return -worldToCamera.MultiplyPoint3x4(p).z;
        return Vector3::Distance(p, eye);
    }
    bool Culls(const SceneObject* o) const { return !camera().DrawsLayer(o->layer()); }
    bool DrawsHere(const Canvas& c) const {
        if (!c.isActiveAndEnabled() || !c.sortsAmongRenderers()) return false;
        return c.effectiveRenderMode() == RenderMode::WorldSpace || c.eventCamera() == cameraPtr;
    }

    void Walk(SceneObject* o, SortNode& group) {
        if (!o->activeSelf()) return;
        SortNode* into = &group;
        if (auto* g = o->GetComponent<SortingGroup>(); g && g->enabled()) {
            SortNode node;
            node.layer = SortingLayer::GetLayerValueFromName(g->sortingLayerName);
            node.order = g->sortingOrder;
            node.distance = DistanceTo(o->transform() ? o->transform()->position() : Vector3{});
            group.members.push_back(std::move(node));
            into = &group.members.back();
        }
        const bool culled = Culls(o);
        for (const auto& c : o->components()) {
            // A canvas group sorts as a whole; its graphics are culled one by one as it draws.
            if (auto* canvas = dynamic_cast<Canvas*>(c.get())) {
                if (DrawsHere(*canvas))
                    into->members.push_back(
                        {nullptr,
                         canvas,
                         SortingLayer::GetLayerValueFromName(canvas->sortingLayerName),
                         canvas->sortingOrder,
                         DistanceTo(o->transform() ? o->transform()->position() : Vector3{}),
                         {}});
                continue;
            }
            if (culled) continue;
            auto* r = dynamic_cast<Renderer*>(c.get());
            if (!r || !r->enabled() || !r->HasSomethingToDraw()) continue;
            if (r->isTransparent())
                into->members.push_back({r,
                                         nullptr,
                                         SortingLayer::GetLayerValueFromName(r->sortingLayerName),
                                         r->sortingOrder,
                                         DistanceTo(r->sortPosition()),
                                         {}});
            else
                opaque.emplace_back(DistanceTo(r->sortPosition()), r);
        }
        // `into` may point into group.members, which the walk below does not touch; the
        // children only append to `into`'s own members.
        for (const auto& child : o->children()) Walk(child.get(), *into);
    }
};

void SortAndFlatten(SortNode& node, std::vector<DrawItem>& out) {
    StableSort(node.members.begin(), node.members.end(), [](const SortNode& a, const SortNode& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.distance > b.distance;
    });
    for (SortNode& m : node.members) {
        if (m.renderer || m.canvas)
            out.push_back({m.renderer, m.canvas});
        else
            SortAndFlatten(m, out);
    }
}

/// Opaque renderers nearest first, then the blended ones and the canvas groups that sort
/// among them, into `out` (its storage and the collector's are kept for the next frame).
void DrawItems(const Camera& camera, Collector& c, std::vector<DrawItem>& out) {
    c.Reset(camera);
    if (World* w = World::Current())
        w->ForEachLoadedScene([&c](Scene* scene) {
            for (const auto& root : scene->roots()) c.Walk(root.get(), c.top);
        });
    out.clear();
    // Nearest first: opaque surfaces hide what is behind them early.
    StableSort(c.opaque.begin(), c.opaque.end(),
               [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [distance, m] : c.opaque) out.push_back({m, nullptr});
    SortAndFlatten(c.top, out);
}

// What a frame's drawing reuses from frame to frame: a steady frame allocates nothing.
struct Scratch {
    Collector collector;
    std::vector<DrawItem> items;
    std::vector<Camera*> cameras;
    std::vector<Ref<Camera>> refs;
    DrawCall call;
};
Scratch& FrameScratch() {
    static Scratch scratch;
    return scratch;
}

PixelRect ViewportOf(const Camera& camera, int targetWidth, int targetHeight) {
    const Rect& r = camera.rect;
    const float x0 = std::clamp(r.x, 0.0f, 1.0f), y0 = std::clamp(r.y, 0.0f, 1.0f);
    const float x1 = std::clamp(r.x + r.width, 0.0f, 1.0f),
                y1 = std::clamp(r.y + r.height, 0.0f, 1.0f);
    const int px0 = static_cast<int>(std::lround(x0 * static_cast<float>(targetWidth)));
    const int py0 = static_cast<int>(std::lround(y0 * static_cast<float>(targetHeight)));
    const int px1 = static_cast<int>(std::lround(x1 * static_cast<float>(targetWidth)));
    const int py1 = static_cast<int>(std::lround(y1 * static_cast<float>(targetHeight)));
    return {px0, py0, px1 - px0, py1 - py0};
}

}  // namespace

int FrameRenderer::Install(World& world) {
    // A scene loaded in the background gets its meshes and shaders ready before it goes live.
    SceneManager::SetAssetPreparer([](const auto& assets, const auto& drawn) {
        DrawPreparation::Prepare(GraphicsDevice::Current(), assets, drawn);
    });
    return world.AddHook(World::Phase::Render, [] { RenderFrame(GraphicsDevice::Current()); });
}

namespace {
void CamerasInOrder(std::vector<Camera*>& cameras) {
    Camera::AllCameras(cameras);
    StableSort(cameras.begin(), cameras.end(),
               [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
}
}  // namespace

std::vector<Camera*> FrameRenderer::CamerasInOrder() {
    std::vector<Camera*> cameras;
    engine::CamerasInOrder(cameras);
    return cameras;
}

std::vector<Renderer*> FrameRenderer::DrawOrder(const Camera& camera) {
    Collector c;
    std::vector<DrawItem> items;
    DrawItems(camera, c, items);
    std::vector<Renderer*> out;
    for (const DrawItem& item : items)
        if (item.renderer) out.push_back(item.renderer);
    return out;
}

namespace {

bool ClearsDepth(const Camera& camera) {
    return camera.clearFlags != CameraClearFlags::Nothing;
}

bool Contains(const Rect& outer, const Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y &&
           outer.x + outer.width >= inner.x + inner.width &&
           outer.y + outer.height >= inner.y + inner.height;
}

/// Whether a camera drawn after cameras[at] into the same target may read the depth it
/// leaves: one that does not clear depth before another clears all of it.
bool DepthReadAfter(const std::vector<Ref<Camera>>& cameras, size_t at) {
    const Camera& camera = *cameras[at].Get();
    for (size_t i = at + 1; i < cameras.size(); ++i) {
        const Camera* later = cameras[i].Get();
        if (!later || later->targetTexture != camera.targetTexture) continue;
        if (!ClearsDepth(*later)) return true;
        if (Contains(later->rect, camera.rect)) return false;
    }
    return false;
}

}  // namespace

void FrameRenderer::RenderCamera(Camera& camera, GraphicsDevice& device) {
    RenderCamera(camera, device, true);
}

void FrameRenderer::RenderCamera(Camera& camera, GraphicsDevice& device, bool depthReadAfter) {
    RenderTargetHandle target;
    int width = device.screenWidth(), height = device.screenHeight();
    if (camera.targetTexture) {
        // A target that cannot be made (logged by the device) leaves this camera undrawn.
        target = camera.targetTexture->GetNativeTarget();
        if (!target) return;
        width = camera.targetTexture->width();
        height = camera.targetTexture->height();
    }
    const PixelRect viewport = ViewportOf(camera, width, height);
    if (viewport.width <= 0 || viewport.height <= 0) {
        device.BeginTarget(target);
        return;
    }
    const Matrix4x4 view = camera.worldToCameraMatrix();
    const Matrix4x4 projection = camera.projectionMatrix();
    DrawView drawView;
    drawView.view = view;
    drawView.projection = projection;
    drawView.eye = camera.transform() ? camera.transform()->position() : Vector3{};
    drawView.orthographic = camera.orthographic;
    drawView.viewportWidth = viewport.width;
    drawView.viewportHeight = viewport.height;
    // For shaders that write their own depth (a logarithmic one keeps centimetres near and
    // hundreds of kilometres far apart, which the usual depth cannot).
    drawView.clipPlanes =
        Vector4(camera.nearClipPlane, camera.farClipPlane, camera.orthographic ? 0.0f : 1.0f, 0);
    Scratch& scratch = FrameScratch();
    DrawItems(camera, scratch.collector, scratch.items);
    drawView.depthUnshared = scratch.items.size() == 1 && scratch.items[0].renderer &&
                             ClearsDepth(camera) && !depthReadAfter &&
                             !UiRenderer::Instance().HasCameraCanvases(camera);
    // Pictures that renderers keep of themselves are drawn before this camera's target is
    // bound and cleared, so that its pass is never broken off.
    for (const DrawItem& item : scratch.items)
        if (item.renderer) item.renderer->UpdateCache(drawView);
    device.BeginTarget(target);
    device.SetViewport(viewport);
    switch (camera.clearFlags) {
        case CameraClearFlags::Skybox:
        case CameraClearFlags::SolidColor:
            device.Clear(true, camera.backgroundColor, true);
            break;
        case CameraClearFlags::Depth:
            device.Clear(false, camera.backgroundColor, true);
            break;
        case CameraClearFlags::Nothing:
            break;
    }
    for (const DrawItem& item : scratch.items) {
        if (item.canvas) {
            UiRenderer::Instance().DrawCanvasGroup(*item.canvas, camera, device);
            continue;
        }
        Renderer* renderer = item.renderer;
        DrawCall& call = scratch.call;
        call.Reset();
        if (!renderer->PrepareDraw(call, drawView)) continue;
        call.view = view;
        call.projection = projection;
        call.SetUniform("_ClipPlanes", drawView.clipPlanes);
        device.Draw(call);
    }
    UiRenderer::Instance().DrawCameraCanvases(camera, device);
}

void FrameRenderer::RenderFrame(GraphicsDevice& device) {
    Scratch& scratch = FrameScratch();
    std::vector<Camera*>& cameras = scratch.cameras;
    engine::CamerasInOrder(cameras);
    const bool screenDrawn = std::any_of(cameras.begin(), cameras.end(),
                                         [](const Camera* c) { return !c->targetTexture; });
    if (!screenDrawn) {
        device.BeginTarget({});
        device.Clear(true, Color::black(), true);
    }
    // Walk refs: a camera's canvases may run code that destroys objects, cameras included.
    std::vector<Ref<Camera>>& refs = scratch.refs;
    refs.assign(cameras.begin(), cameras.end());
    for (size_t i = 0; i < refs.size(); ++i)
        if (Camera* camera = refs[i].Get()) RenderCamera(*camera, device, DepthReadAfter(refs, i));
    device.BeginTarget({});
    UiRenderer::Instance().DrawOverlayCanvases(device);
    DrawBannerPlaceholders(device);
}

}  // namespace engine
