// Builds the UI's draw lists after LateUpdate (layout, meshes, mesh effects, batches by
// material and texture) and draws them with a graphics device; vertex colours take each
// graphic's colour when drawn, so a change made after layout still shows in the frame.
// Colours a mesh effect marked final already hold the graphic's colour: they take only its
// transition tint.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/graphics_device.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_draw_order.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

class Graphic;
class Material;
class Texture;
class World;

class UiRenderer {
public:
    /// The process-wide renderer.
    static UiRenderer& Instance();

    /// Adds the Layout hook that builds the draw lists each frame; returns its id.
    static int Install(World& world);
    /// Install plus a Render hook that clears the screen and draws overlay canvases (for
    /// tests and headless runs without a frame renderer); returns the Render hook's id.
    static int InstallStandaloneHook(World& world, Color clearColour = Color::black());

    /// Lays out every canvas and builds the batches.
    void BuildDrawLists();
    /// Draws overlay canvases over the whole current target with a pixel projection.
    void DrawOverlayCanvases(GraphicsDevice& device);
    /// Draws camera canvases of `camera` and world canvases, each graphic only when its
    /// layer is on the camera's culling mask; groups that sort among the camera's renderers
    /// are left to DrawCanvasGroup.
    void DrawCameraCanvases(const Camera& camera, GraphicsDevice& device);
    /// True when DrawCameraCanvases would draw something for `camera` (its draws test the
    /// camera's depth).
    bool HasCameraCanvases(const Camera& camera) const;
    /// Draws the group of a canvas that sorts among renderers (Canvas::sortsAmongRenderers)
    /// as `camera` sees it, at the place the frame sorted it to.
    void DrawCanvasGroup(const Canvas& canvas, const Camera& camera, GraphicsDevice& device);

    /// Forgets the draw lists, device meshes and default materials (a world has ended).
    void Reset();

    /// Starts decoding, on worker threads, the pictures of every graphic below `root`
    /// (inactive ones included) that are still to be decoded for their first draw: for what
    /// is about to be shown, such as a dialog opening in the next frame.
    static void PrepareToShow(const SceneObject& root);

    /// Batches and vertices of the last build (for tests and benchmarks).
    int batchCount() const { return static_cast<int>(batchCount_); }
    int vertexCount() const;
    /// Batch meshes sent to the device since the renderer started: a batch whose vertices,
    /// colours and triangles are what its device mesh already holds is not sent again.
    long long meshUploads() const { return meshUploads_; }

private:
    UiRenderer() = default;

    struct Range {
        Ref<Graphic> graphic;
        int start = 0, count = 0;
        bool colorsFinal = false;
    };
    struct Batch {
        RenderMode mode = RenderMode::ScreenSpaceOverlay;
        Ref<Camera> camera;
        /// The canvas of the group the batch belongs to.
        Ref<Canvas> canvas;
        bool sortsAmongRenderers = false;
        int layer = 0;
        std::shared_ptr<Material> material;
        std::shared_ptr<Texture> texture;
        std::vector<Vector3> positions;
        std::vector<Vector2> uvs;
        std::vector<Color32> baseColors;
        std::vector<uint32_t> indices;
        std::vector<Range> ranges;
    };
    /// A batch's device mesh and what it was last sent, to send only what changed.
    struct DeviceMesh {
        DeviceBinding<MeshHandle> mesh;
        std::vector<Vector3> positions;
        std::vector<Vector2> uvs;
        std::vector<Color32> colours;
        std::vector<uint32_t> indices;
    };
    Batch& NewBatch();
    /// Whether DrawCameraCanvases draws `b` for `camera`.
    static bool DrawnWithCamera(const Batch& b, const Camera& camera);

    void DrawBatch(Batch& b, size_t index, GraphicsDevice& device, const Matrix4x4& view,
                   const Matrix4x4& proj, bool depthTest);
    std::shared_ptr<Material> DefaultMaterial(const char* shaderName);

    // Batches are kept from frame to frame (only batchCount_ of them are in use) so that
    // their vectors keep their storage: a steady frame allocates nothing.
    std::vector<Batch> batches_;
    size_t batchCount_ = 0;
    std::vector<std::unique_ptr<DeviceMesh>> meshes_;
    std::vector<Color32> colours_;
    std::vector<std::pair<std::string, std::shared_ptr<Material>>> defaults_;
    std::vector<CanvasDrawGroup> groups_;
    VertexHelper vh_;
    DrawCall call_;
    long long meshUploads_ = 0;
};

}  // namespace engine
