/*
 * Collects the graphics of the canvases into batches of world-space vertices in the layout phase,
 * then submits those batches when overlay canvases, a camera or a single canvas is drawn. The draw
 * methods read only what BuildDrawLists left behind, so it has to run before them. Vertex colours
 * are the exception: each batch remembers which graphic owns which vertices, and tints are looked
 * up while drawing. Batches and device meshes are paired by index and kept between frames, so
 * unchanged geometry is not uploaded again.
 */
#include "engine/ui/ui_renderer.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/render/texture2d.h"
#include "engine/ui/atlas_textures.h"
#include "engine/ui/canvas_draw_order.h"
#include "engine/ui/graphic.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

namespace {
// Overlay canvases sit at z 0 in pixel space; children may be moved in z freely.
constexpr float kOverlayDepthRange = 100000;
}  // namespace

UiRenderer& UiRenderer::Instance() {
    static UiRenderer renderer;
    return renderer;
}

int UiRenderer::Install(World& world) {
    return world.AddHook(World::Phase::Layout, [] { Instance().BuildDrawLists(); });
}

// Draws overlay canvases only, over a cleared target. The value returned belongs to the render
// hook, not to the layout hook added first.
int UiRenderer::InstallStandaloneHook(World& world, Color clearColour) {
    Install(world);
    return world.AddHook(World::Phase::Render, [clearColour] {
        GraphicsDevice& device = GraphicsDevice::Current();
        device.BeginTarget({});
        device.Clear(true, clearColour, true);
        Instance().DrawOverlayCanvases(device);
    });
}

void UiRenderer::Reset() {
    batches_.clear();
    batchCount_ = 0;
    groups_.clear();
    meshes_.clear();
    colours_.clear();
    defaults_.clear();
}

// Stops at batchCount_, because slots beyond it still hold the geometry of an earlier, larger
// build.
int UiRenderer::vertexCount() const {
    int n = 0;
    for (size_t i = 0; i < batchCount_; ++i) n += static_cast<int>(batches_[i].positions.size());
    return n;
}

// Graphics without a material of their own get the same pointer per shader name, which lets
// BuildDrawLists merge neighbours into one batch.
std::shared_ptr<Material> UiRenderer::DefaultMaterial(const char* shaderName) {
    for (const auto& [name, m] : defaults_)
        if (name == shaderName) return m;
    auto m = std::make_shared<Material>(shaderName);
    m->SetName(std::string("Default UI material (") + shaderName + ")");
    m->blend = BlendMode::Alpha;
    m->depthTest = false;
    m->depthWrite = false;
    defaults_.emplace_back(shaderName, m);
    return m;
}

// Clearing keeps the vectors' capacity for reuse. The mode, camera, canvas, layer, material and
// texture of the old batch remain, so the caller must set them all. Growing batches_ can move its
// elements, so no Batch pointer taken earlier may be used after this call.
UiRenderer::Batch& UiRenderer::NewBatch() {
    if (batchCount_ == batches_.size()) batches_.emplace_back();
    Batch& b = batches_[batchCount_++];
    b.positions.clear();
    b.uvs.clear();
    b.baseColors.clear();
    b.indices.clear();
    b.ranges.clear();
    return b;
}

// Tests no active flag, so a subtree that is still hidden can be prepared ahead of time. Null
// textures and other texture types fail the cast and are skipped.
void UiRenderer::PrepareToShow(const SceneObject& root) {
    for (const auto& component : root.components())
        if (auto* g = dynamic_cast<Graphic*>(component.get()))
            for (int i = 0; i < g->subMeshCount(); ++i)
                if (auto* file = dynamic_cast<Texture2D*>(g->mainTextureFor(i).get()))
                    file->PrepareForDrawing();
    for (const auto& child : root.children()) PrepareToShow(*child);
}

void UiRenderer::BuildDrawLists() {
    // Has to precede the HierarchyPass below, which works out rects and matrices once.
    Canvas::ForceUpdateCanvases();
    // Reads the tree without changing it: rects, matrices and canvases are worked out once
    // per object, however deep the tree.
    HierarchyPass pass;
    VertexHelper& vh = vh_;
    // Laying text out can grow an atlas page, which moves the uvs of text laid out earlier in
    // the same pass: build again when that happened (at most once more).
    for (int pass = 0; pass < 2; ++pass) {
        batchCount_ = 0;
        // If this sum is 7 here and 8 after the groups are built, some uvs may be stale and the
        // second pass rebuilds everything. That pass ends the loop whatever its own sum does.
        const uint64_t generationsBefore = AtlasTextures::GenerationSum();
        CanvasDrawOrder::Collect(groups_);
        for (const auto& group : groups_) {
            // The first mesh of a group opens a new batch even if material and texture match,
            // since mode, camera and canvas belong to the group.
            bool groupStarted = false;
            for (Graphic* g : group.graphics) {
                const int subMeshes = g->subMeshCount();
                if (subMeshes <= 0) continue;
                const Matrix4x4 toWorld = g->transform()->localToWorldMatrix();
                const int layer = g->sceneObject() ? g->sceneObject()->layer() : 0;
                for (int i = 0; i < subMeshes; ++i) {
                    g->BuildMesh(vh, i);
                    // Skipping before the batch test means an empty sub-mesh with another texture
                    // does not split its neighbours.
                    if (vh.currentIndexCount() == 0) continue;
                    auto texture = g->mainTextureFor(i);
                    // Pictures shown for the first time decode side by side until drawn.
                    if (auto* file = dynamic_cast<Texture2D*>(texture.get()))
                        file->PrepareForDrawing();
                    auto material = g->materialFor(i);
                    if (!material) material = DefaultMaterial(g->defaultShaderName());
                    // Only the latest batch is considered, which preserves drawing order: textures
                    // A, B, A give three batches, not two.
                    Batch* last = batchCount_ ? &batches_[batchCount_ - 1] : nullptr;
                    if (!groupStarted || last->material != material || last->texture != texture ||
                        last->layer != layer) {
                        Batch& b = NewBatch();
                        b.mode = group.mode;
                        b.camera = group.camera;
                        b.canvas = group.canvas;
                        b.sortsAmongRenderers = group.sortsAmongRenderers;
                        b.layer = layer;
                        b.material = std::move(material);
                        b.texture = std::move(texture);
                        groupStarted = true;
                    }
                    Batch& b = batches_[batchCount_ - 1];
                    // Indices are shifted by the vertices already in the batch: after 8 vertices,
                    // a quad's 0 to 3 become 8 to 11.
                    const int base = static_cast<int>(b.positions.size());
                    for (const UIVertex& v : vh.vertices()) {
                        b.positions.push_back(toWorld.MultiplyPoint3x4(v.position));
                        b.uvs.push_back(v.uv0);
                        b.baseColors.push_back(v.color);
                    }
                    for (int idx : vh.indices())
                        if (idx >= 0 && idx < vh.currentVertCount())
                            b.indices.push_back(static_cast<uint32_t>(base + idx));
                    // Sub-meshes of one graphic that land in the same batch extend its range: 8
                    // vertices followed by 4 become one range of 12.
                    if (!b.ranges.empty() && b.ranges.back().graphic.Get() == g &&
                        b.ranges.back().colorsFinal == vh.colorsFinal())
                        b.ranges.back().count += vh.currentVertCount();
                    else
                        b.ranges.push_back({g, base, vh.currentVertCount(), vh.colorsFinal()});
                }
            }
        }
        if (AtlasTextures::GenerationSum() == generationsBefore) break;
    }
    // Follows the last pass because building text can still add glyphs.
    AtlasTextures::SyncAll();
}

// The index must be the batch's own position in batches_, as it selects the device mesh and the
// copies compared against.
void UiRenderer::DrawBatch(Batch& b, size_t index, GraphicsDevice& device, const Matrix4x4& view,
                           const Matrix4x4& proj, bool depthTest) {
    if (b.indices.empty()) return;
    // Colours are read now, not at layout: whatever changed since still shows this frame.
    colours_.resize(b.baseColors.size());
    // The ranges together cover every vertex, so no colour from the previous batch survives in the
    // shared buffer. A graphic destroyed since layout multiplies its vertices by clear.
    for (const Range& r : b.ranges) {
        const Graphic* g = r.graphic.Get();
        const Color c = !g ? Color::clear() : r.colorsFinal ? g->currentTint() : g->drawColor();
        for (int k = r.start; k < r.start + r.count; ++k)
            colours_[k] = Color32(static_cast<Color>(b.baseColors[k]) * c);
    }
    while (meshes_.size() <= index) meshes_.push_back(std::make_unique<DeviceMesh>());
    DeviceMesh& dm = *meshes_[index];
    MeshHandle handle = dm.mesh.Get(device);
    bool fresh = false;
    // A new mesh is empty while the kept copies may still equal the batch, so fresh forces the
    // upload.
    if (!handle) {
        handle = device.CreateMesh(true);
        if (!handle) return;
        dm.mesh.Bind(device, handle);
        fresh = true;
    }
    // Sent again only when it changed: comparing costs far less than an upload, and an
    // unchanged frame then records what the last one did (the device skips it).
    if (fresh || dm.positions != b.positions || dm.uvs != b.uvs || dm.colours != colours_ ||
        dm.indices != b.indices) {
        MeshData data;
        data.positions = b.positions;
        data.uvs = b.uvs;
        data.colors = colours_;
        data.indices32 = b.indices;
        ++meshUploads_;
        // On failure the copies are emptied. As the batch has indices, the next comparison differs
        // and the upload is tried again.
        if (!device.UpdateMesh(handle, data)) {
            dm.positions.clear();
            dm.indices.clear();
            return;
        }
        dm.positions = b.positions;
        dm.uvs = b.uvs;
        dm.colours = colours_;
        dm.indices = b.indices;
    }
    DrawCall& call = call_;
    call.Reset();
    call.mesh = handle;
    // The material goes first so that the depth and cull settings below override its own.
    b.material->ApplyTo(call);
    if (b.texture) call.SetTexture("_MainTex", b.texture->GetNativeTexture());
    call.model = Matrix4x4::identity();
    call.view = view;
    call.projection = proj;
    call.depthTest = depthTest;
    call.depthWrite = false;
    call.cull = CullMode::Off;
    device.Draw(call);
}

void UiRenderer::DrawOverlayCanvases(GraphicsDevice& device) {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // One unit is one pixel, with the origin at the bottom left. Depth testing is off, so batch
    // order alone decides what covers what.
    const Matrix4x4 proj = Matrix4x4::Ortho(0, w, 0, h, -kOverlayDepthRange, kOverlayDepthRange);
    for (size_t i = 0; i < batchCount_; ++i)
        if (batches_[i].mode == RenderMode::ScreenSpaceOverlay)
            DrawBatch(batches_[i], i, device, Matrix4x4::identity(), proj, false);
}

// Shared by DrawCameraCanvases and HasCameraCanvases so both agree. Batches that sort among
// renderers are left to DrawCanvasGroup.
bool UiRenderer::DrawnWithCamera(const Batch& b, const Camera& camera) {
    // Camera canvases, like world ones, draw only on the layers their camera draws.
    const bool mine = b.mode == RenderMode::ScreenSpaceCamera && b.camera.Get() == &camera;
    const bool world = b.mode == RenderMode::WorldSpace;
    return (mine || world) && !b.sortsAmongRenderers && camera.DrawsLayer(b.layer) &&
           !b.indices.empty();
}

void UiRenderer::DrawCameraCanvases(const Camera& camera, GraphicsDevice& device) {
    const Matrix4x4 view = camera.worldToCameraMatrix(), proj = camera.projectionMatrix();
    for (size_t i = 0; i < batchCount_; ++i)
        if (DrawnWithCamera(batches_[i], camera))
            DrawBatch(batches_[i], i, device, view, proj, true);
}

bool UiRenderer::HasCameraCanvases(const Camera& camera) const {
    for (size_t i = 0; i < batchCount_; ++i)
        if (DrawnWithCamera(batches_[i], camera)) return true;
    return false;
}

void UiRenderer::DrawCanvasGroup(const Canvas& canvas, const Camera& camera,
                                 GraphicsDevice& device) {
    // Vertices are already in world space, so several cameras can draw the same mesh slot with
    // just another view and projection.
    const Matrix4x4 view = camera.worldToCameraMatrix(), proj = camera.projectionMatrix();
    for (size_t i = 0; i < batchCount_; ++i) {
        Batch& b = batches_[i];
        if (!b.sortsAmongRenderers || b.canvas.Get() != &canvas) continue;
        const bool mine = b.mode == RenderMode::ScreenSpaceCamera && b.camera.Get() == &camera;
        if ((mine || b.mode == RenderMode::WorldSpace) && camera.DrawsLayer(b.layer))
            DrawBatch(b, i, device, view, proj, true);
    }
}

}  // namespace engine
