// The picture a MeshRenderer marked `impostor` draws in place of its mesh: the mesh drawn
// once into a texture from the eye, and each frame one quad standing in the world at that
// picture's plane. Seen from the eye it was drawn from, a picture on a plane looks like the
// mesh itself under any turn of the view (perspective-correct texturing does the warp), so
// while the eye stays put the picture is drawn again only when the mesh's look changes (its
// transform, material, mesh or level of detail), when the view needs more or far fewer
// pixels than the picture has (field of view, screen size, the mesh moving off the view's
// centre) or when the view turns beyond what the picture covers.
//
// A mesh that fits in a moderate cone is drawn whole, looking at its middle, so that the view
// may turn anywhere; one that fills more than the view (a mountain seen from its foot) is
// drawn for the view with a margin to turn in.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/graphics_device.h"
#include "engine/render/mesh.h"

namespace engine {

class Material;
class MeshRenderer;
class RenderTexture;
struct DrawView;

class MeshImpostor {
public:
    MeshImpostor();
    ~MeshImpostor();
    MeshImpostor(const MeshImpostor&) = delete;
    MeshImpostor& operator=(const MeshImpostor&) = delete;

    /// Brings the picture up to date for `view`, drawing `renderer`'s mesh into it when what
    /// it shows changed. Leaves the picture unused for views it cannot serve (orthographic,
    /// blended materials, a device that draws nothing).
    void Update(MeshRenderer& renderer, const DrawView& view);
    /// True when the last Update was for this view and the picture stands in for the mesh.
    bool Serves(const DrawView& view) const;
    /// The quad of the picture, in world space (the caller sets view and projection); false
    /// when nothing of the mesh is in the view. `depthUnshared` (see DrawView): the quad
    /// draws without depth, with a plainer shader.
    bool PrepareDraw(DrawCall& call, bool depthUnshared = false);
    /// Lets the texture go; the next Update draws a new picture.
    void Release();

    /// How many times the picture has been drawn.
    int renders() const { return renders_; }
    /// The picture's size in texels (0 without one).
    int width() const;
    int height() const;
    /// Makes the quad's shaders ready on `device` and draws one triangle of each into the
    /// screen's (then current) viewport, with depth and without, so that the driver builds
    /// its code before a scene that draws pictures goes live.
    static void PrepareQuad(GraphicsDevice& device);
    /// True when the picture holds the whole mesh (the view may turn anywhere), false when it
    /// covers only the view it was drawn for and a margin around it.
    bool whole() const { return whole_; }

private:
    /// A window on the plane at unit distance along `forward`: x along `right`, y along `up`.
    struct Frame {
        Vector3 right, up, forward;
        float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    };

    bool LooksTheSame(const MeshRenderer& renderer, const DrawCall& direct, Vector3 eye) const;
    bool StillServes(const DrawView& view) const;
    void Draw(MeshRenderer& renderer, const DrawView& view, const DrawCall& direct, int level);
    /// The screen pixels per unit of tangent the view has in the direction `towards`.
    static float NeededDensity(const DrawView& view, Vector3 towards);

    Mesh quad_;
    std::shared_ptr<Material> quadMaterial_, flatMaterial_;
    std::shared_ptr<RenderTexture> texture_;
    /// The corners of the mesh's parts' boxes from the eye, as last drawn.
    std::vector<Vector3> corners_;

    // What the picture shows: the direct draw it was made from and the eye it was seen from.
    DrawCall look_;
    uint64_t meshVersion_ = 0;
    float sink_ = 0;
    Vector3 eye_;
    bool drawn_ = false;

    Frame frame_;
    bool whole_ = false;
    /// The screen density (pixels per unit of tangent) the picture was drawn for.
    float density_ = 0;
    Matrix4x4 quadModel_;

    // The view of the last Update and what it found.
    Matrix4x4 servedView_, servedProjection_;
    bool serving_ = false, visible_ = false;
    /// The view's forward axis in the last Update, and how far (in units of tangent on the
    /// view's plane) its middle moves a frame.
    Vector3 lastForward_;
    float turnX_ = 0, turnY_ = 0;
    int renders_ = 0;
    DrawCall scratch_;
};

}  // namespace engine
