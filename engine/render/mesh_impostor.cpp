#include "engine/render/mesh_impostor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

/// Texels per screen pixel at the picture's middle: a little above one, so that bilinear
/// sampling at any sub-pixel offset keeps the snow's and the rocks' edges nearly as sharp as
/// the mesh draws them (compared on screenshots at 1, 5, 10, 55 and 100 km).
constexpr float kOversample = 1.25f;
/// The picture is drawn again when the view needs this many times the pixels it was drawn
/// for (a larger screen, a narrower field of view) ...
constexpr float kMagnifyLimit = 1.2f;
/// ... or this many times fewer (its texels would alias, and it would hold memory for
/// nothing).
constexpr float kShrinkLimit = 1.6f;
/// A picture of the view alone reaches this far (in units of tangent, about 8.5 degrees
/// near the middle) beyond the view's edges, so that a turn of the phone in the hand does
/// not draw it again at once.
constexpr float kTurnMargin = 0.15f;
/// While the view keeps turning, the picture reaches as far ahead as it turns in this many
/// frames, so that a steady pan draws it again about once a second, not every few frames;
/// as long as the picture stays within this share of the view's pixels (times the
/// oversampling's).
constexpr float kLookAheadFrames = 40;
constexpr float kLookAheadBudget = 0.5f;
/// The whole mesh is drawn when its picture is at most this many times the view's size
/// each way; a larger one is drawn for the view alone.
constexpr float kMaxCover = 1.5f;
/// A whole picture's corners lie within about 75 degrees of its middle (flatter than that,
/// the plane stretches them too far).
constexpr float kMinFacing = 0.26f;
constexpr int kMaxSide = 4096;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// The camera's right, up and forward axes in the world, read from a rigid view matrix (view
/// space looks down -z).
void ViewAxes(const Matrix4x4& v, Vector3& right, Vector3& up, Vector3& forward) {
    right = {v.at(0, 0), v.at(0, 1), v.at(0, 2)};
    up = {v.at(1, 0), v.at(1, 1), v.at(1, 2)};
    forward = {-v.at(2, 0), -v.at(2, 1), -v.at(2, 2)};
}

/// Where `d` (from the eye) crosses the frame's plane at unit distance; false when it does
/// not point far enough ahead (`minFacing`: the cosine of the widest angle taken).
bool OnPlane(const Vector3& d, const Vector3& right, const Vector3& up, const Vector3& forward,
             float minFacing, float& x, float& y) {
    const float z = Vector3::Dot(d, forward);
    if (z <= minFacing * d.magnitude() || z <= 0) return false;
    x = Vector3::Dot(d, right) / z;
    y = Vector3::Dot(d, up) / z;
    return true;
}

/// A window on a frame's plane (x0 > x1 or y0 > y1: empty).
struct Window {
    float x0 = kInfinity, x1 = -kInfinity, y0 = kInfinity, y1 = -kInfinity;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    void Add(float x, float y) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
};

/// What of the boxes (eight corners each, from the eye, in corner order: bit 0 x, bit 1 y,
/// bit 2 z) lies within `within` on the plane of the frame given by its axes: each box cut to
/// what lies ahead of the eye (its corners ahead and where its edges cross a plane just ahead),
/// its bounds cut to the window. A box to one side does not widen what one ahead covers.
Window ExtentWithin(const std::vector<Vector3>& corners, const Vector3& right, const Vector3& up,
                    const Vector3& forward, const Window& within) {
    constexpr float kAhead = 1e-3f;
    Window out;
    for (size_t box = 0; box + 8 <= corners.size(); box += 8) {
        Window b;
        float z[8];
        for (int c = 0; c < 8; ++c) z[c] = Vector3::Dot(corners[box + size_t(c)], forward);
        for (int c = 0; c < 8; ++c) {
            const Vector3& p = corners[box + size_t(c)];
            if (z[c] > kAhead) b.Add(Vector3::Dot(p, right) / z[c], Vector3::Dot(p, up) / z[c]);
            for (int bit = 1; bit < 8; bit <<= 1) {
                if (c & bit) continue;
                const int d = c | bit;
                if ((z[c] > kAhead) == (z[d] > kAhead)) continue;
                const float t = (kAhead - z[c]) / (z[d] - z[c]);
                const Vector3 q = p + (corners[box + size_t(d)] - p) * t;
                b.Add(Vector3::Dot(q, right) / kAhead, Vector3::Dot(q, up) / kAhead);
            }
        }
        b.x0 = std::max(b.x0, within.x0), b.x1 = std::min(b.x1, within.x1);
        b.y0 = std::max(b.y0, within.y0), b.y1 = std::min(b.y1, within.y1);
        if (b.empty()) continue;
        out.Add(b.x0, b.y0);
        out.Add(b.x1, b.y1);
    }
    return out;
}

/// The world to view matrix of an eye with these axes (view space looks down -z).
Matrix4x4 LookMatrix(Vector3 eye, const Vector3& right, const Vector3& up, const Vector3& forward) {
    Matrix4x4 m;
    const Vector3 rows[3] = {right, up, forward * -1.0f};
    for (int r = 0; r < 3; ++r) {
        m.at(r, 0) = rows[r].x;
        m.at(r, 1) = rows[r].y;
        m.at(r, 2) = rows[r].z;
        m.at(r, 3) = -Vector3::Dot(rows[r], eye);
    }
    return m;
}

/// A perspective projection through the window x0..x1, y0..y1 at unit distance.
Matrix4x4 WindowProjection(float x0, float x1, float y0, float y1, float n, float f) {
    Matrix4x4 p;
    p.at(0, 0) = 2 / (x1 - x0);
    p.at(0, 2) = (x1 + x0) / (x1 - x0);
    p.at(1, 1) = 2 / (y1 - y0);
    p.at(1, 2) = (y1 + y0) / (y1 - y0);
    p.at(2, 2) = -(f + n) / (f - n);
    p.at(2, 3) = -2 * f * n / (f - n);
    p.at(3, 2) = -1;
    p.at(3, 3) = 0;
    return p;
}

/// The quad's material; `flat`: for a pass where nothing else meets its depth.
std::shared_ptr<Material> QuadMaterial(bool flat) {
    auto material = std::make_shared<Material>(flat ? "impostor_flat" : "impostor");
    material->blend = BlendMode::Premultiplied;
    material->depthTest = !flat;
    material->depthWrite = !flat;
    material->cull = CullMode::Off;
    return material;
}

}  // namespace

MeshImpostor::MeshImpostor() : quad_(Mesh::Quad(1, 1)) {}

void MeshImpostor::PrepareQuad(GraphicsDevice& device) {
    if (!device.drawsPixels()) return;
    Mesh quad = Mesh::Quad(1, 1);
    const PixelRect viewport = device.viewport();
    DrawCall call;
    for (const bool flat : {false, true}) {
        // Each in a pass of its own: the flat one's runs without a depth buffer, as it will.
        device.BeginTarget({});
        device.SetViewport(viewport);
        call.Reset();
        QuadMaterial(flat)->ApplyTo(call);
        call.mesh = quad.GetNativeMesh();
        call.indexCount = 3;
        if (call.mesh && call.shader) device.Draw(call);
    }
}
MeshImpostor::~MeshImpostor() = default;

int MeshImpostor::width() const {
    return texture_ ? texture_->width() : 0;
}

int MeshImpostor::height() const {
    return texture_ ? texture_->height() : 0;
}

void MeshImpostor::Release() {
    // The quad's materials let go of the picture too, so that its memory really goes.
    for (Material* m : {quadMaterial_.get(), flatMaterial_.get()})
        if (m) m->SetMainTexture(nullptr);
    texture_.reset();
    drawn_ = false;
    serving_ = visible_ = false;
}

bool MeshImpostor::Serves(const DrawView& view) const {
    return serving_ && view.view == servedView_ && view.projection == servedProjection_;
}

float MeshImpostor::NeededDensity(const DrawView& view, Vector3 towards) {
    // Pixels per unit of tangent at the view's middle; off the middle a pixel spans a
    // smaller angle, by the square of the angle's cosine.
    const float middle = view.projection.at(1, 1) * float(view.viewportHeight) * 0.5f;
    Vector3 right, up, forward;
    ViewAxes(view.view, right, up, forward);
    const float c = Vector3::Dot(forward, towards.normalized());
    return middle / std::max(c * c, 0.4f);
}

void MeshImpostor::Update(MeshRenderer& renderer, const DrawView& view) {
    serving_ = false;
    GraphicsDevice& device = GraphicsDevice::Current();
    if (!device.drawsPixels() || view.orthographic || view.viewportWidth <= 0 ||
        view.viewportHeight <= 0 || !renderer.sharedMaterial ||
        renderer.sharedMaterial->blend != BlendMode::Opaque)
        return;
    // How far the view's middle moved on its own plane since the last frame, smoothed.
    Vector3 right, up, forward;
    ViewAxes(view.view, right, up, forward);
    float x = 0, y = 0;
    if (OnPlane(lastForward_, right, up, forward, 0.5f, x, y)) {
        turnX_ = 0.5f * turnX_ - 0.5f * x;
        turnY_ = 0.5f * turnY_ - 0.5f * y;
    } else {
        turnX_ = turnY_ = 0;
    }
    lastForward_ = forward;
    DrawCall& direct = scratch_;
    direct.Reset();
    const int level = renderer.LevelFor(view);
    visible_ = renderer.PrepareMeshDraw(direct, view, level);
    servedView_ = view.view;
    servedProjection_ = view.projection;
    serving_ = true;
    // Out of view, the picture is kept for when the mesh comes back.
    if (!visible_) return;
    if (!drawn_ || !texture_ || !texture_->IsCreated() ||
        !LooksTheSame(renderer, direct, view.eye) || !StillServes(view))
        Draw(renderer, view, direct, level);
}

bool MeshImpostor::LooksTheSame(const MeshRenderer& renderer, const DrawCall& direct,
                                Vector3 eye) const {
    // The parts left out and the view's matrices aside, the same draw from the same eye.
    return eye == eye_ && renderer.sharedMesh->version() == meshVersion_ &&
           renderer.sinkPerSquareUnit == sink_ && direct.mesh == look_.mesh &&
           direct.shader == look_.shader && direct.indexStart == look_.indexStart &&
           direct.indexCount == look_.indexCount && direct.cull == look_.cull &&
           direct.model == look_.model && direct.uniforms == look_.uniforms &&
           direct.textures == look_.textures;
}

bool MeshImpostor::StillServes(const DrawView& view) const {
    const Frame& f = frame_;
    const Vector3 middle =
        f.forward + f.right * (0.5f * (f.x0 + f.x1)) + f.up * (0.5f * (f.y0 + f.y1));
    const float needed = NeededDensity(view, middle);
    if (needed > density_ * kMagnifyLimit || needed * kShrinkLimit < density_) return false;
    if (whole_) return true;
    // The view's corners on the picture's plane: what of the mesh they take in must lie
    // within the picture.
    Vector3 right, up, forward;
    ViewAxes(view.view, right, up, forward);
    const Matrix4x4& p = view.projection;
    float x0 = kInfinity, x1 = -kInfinity, y0 = kInfinity, y1 = -kInfinity;
    for (int corner = 0; corner < 4; ++corner) {
        const float tx = ((corner & 1 ? 1.0f : -1.0f) + p.at(0, 2)) / p.at(0, 0);
        const float ty = ((corner & 2 ? 1.0f : -1.0f) + p.at(1, 2)) / p.at(1, 1);
        float x = 0, y = 0;
        if (!OnPlane(forward + right * tx + up * ty, f.right, f.up, f.forward, 0.05f, x, y))
            return false;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    const Window seen = ExtentWithin(corners_, f.right, f.up, f.forward, {x0, x1, y0, y1});
    if (seen.empty()) return true;  // none of the mesh in view
    x0 = seen.x0, x1 = seen.x1, y0 = seen.y0, y1 = seen.y1;
    constexpr float kSlack = 1e-4f;
    return x0 >= f.x0 - kSlack && x1 <= f.x1 + kSlack && y0 >= f.y0 - kSlack && y1 <= f.y1 + kSlack;
}

void MeshImpostor::Draw(MeshRenderer& renderer, const DrawView& view, const DrawCall& direct,
                        int level) {
    look_ = direct;
    meshVersion_ = renderer.sharedMesh->version();
    sink_ = renderer.sinkPerSquareUnit;
    eye_ = view.eye;
    drawn_ = false;

    // The corners of the parts' boxes in the world, their feet lowered by as far as the
    // farthest corner sinks (as the renderer leaves parts out).
    const Matrix4x4& model = direct.model;
    const Mesh& mesh = *renderer.sharedMesh;
    const std::span<const MeshPart> parts = mesh.parts(level);
    corners_.clear();
    auto addBox = [&](const Bounds& b) {
        Vector3 lo, hi;
        renderer.SunkBox(b, model, view.eye, lo, hi);
        for (int corner = 0; corner < 8; ++corner)
            corners_.push_back(Vector3(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y,
                                       corner & 4 ? hi.z : lo.z) -
                               view.eye);
    };
    if (parts.empty())
        addBox(mesh.bounds());
    else
        for (const MeshPart& part : parts) addBox(part.bounds);

    // The mesh's extent in a frame; false when some of it lies too far aside.
    auto extent = [&](Frame& f, float minFacing) {
        f.x0 = f.y0 = kInfinity;
        f.x1 = f.y1 = -kInfinity;
        for (const Vector3& d : corners_) {
            float x = 0, y = 0;
            if (!OnPlane(d, f.right, f.up, f.forward, minFacing, x, y)) return false;
            f.x0 = std::min(f.x0, x), f.x1 = std::max(f.x1, x);
            f.y0 = std::min(f.y0, y), f.y1 = std::max(f.y1, y);
        }
        return true;
    };

    // First the whole mesh, looking at its middle with the world's up kept up.
    Frame f;
    Vector3 towards;
    for (const Vector3& d : corners_) towards += d.normalized();
    f.forward = towards.normalized();
    const Vector3 worldUp = std::abs(f.forward.y) < 0.99f ? Vector3::up() : Vector3::forward();
    f.up = (worldUp - f.forward * Vector3::Dot(worldUp, f.forward)).normalized();
    f.right = Vector3::Cross(f.up, f.forward);
    whole_ = extent(f, kMinFacing);
    if (whole_) {
        const float density = kOversample * NeededDensity(view, f.forward);
        whole_ = (f.x1 - f.x0) * density <= kMaxCover * kOversample * float(view.viewportWidth) &&
                 (f.y1 - f.y0) * density <= kMaxCover * kOversample * float(view.viewportHeight);
    }
    if (!whole_) {
        // The view with a margin to turn in, cut to what of the mesh lies within it.
        ViewAxes(view.view, f.right, f.up, f.forward);
        const Matrix4x4& p = view.projection;
        Window around{(-1 + p.at(0, 2)) / p.at(0, 0) - kTurnMargin,
                      (1 + p.at(0, 2)) / p.at(0, 0) + kTurnMargin,
                      (-1 + p.at(1, 2)) / p.at(1, 1) - kTurnMargin,
                      (1 + p.at(1, 2)) / p.at(1, 1) + kTurnMargin};
        Window cut = ExtentWithin(corners_, f.right, f.up, f.forward, around);
        // Ahead of a turn, as far as the texels the look-ahead may add allow: never so far
        // that the picture would lose sharpness or hold much memory.
        if (!cut.empty()) {
            const float t = kOversample * NeededDensity(view, f.forward);
            const float budget = kLookAheadBudget * kOversample * kOversample *
                                 float(view.viewportWidth) * float(view.viewportHeight);
            const float w = cut.x1 - cut.x0, h = cut.y1 - cut.y0;
            const float roomX =
                std::max(0.0f, std::min(float(kMaxSide) / t, budget / (h * t * t)) - w);
            const float aheadX = std::clamp(turnX_ * kLookAheadFrames, -roomX, roomX);
            const float roomY = std::max(
                0.0f, std::min(float(kMaxSide) / t, budget / ((w + std::abs(aheadX)) * t * t)) - h);
            const float aheadY = std::clamp(turnY_ * kLookAheadFrames, -roomY, roomY);
            around.x0 += std::min(aheadX, 0.0f), around.x1 += std::max(aheadX, 0.0f);
            around.y0 += std::min(aheadY, 0.0f), around.y1 += std::max(aheadY, 0.0f);
            cut = ExtentWithin(corners_, f.right, f.up, f.forward, around);
        }
        f.x0 = cut.x0, f.x1 = cut.x1, f.y0 = cut.y0, f.y1 = cut.y1;
        if (f.x0 >= f.x1 || f.y0 >= f.y1) {
            visible_ = false;
            return;
        }
    }

    // The texels: whole numbers of them at the density the view needs at the picture's
    // middle, the window widened to match.
    const Vector3 middle =
        f.forward + f.right * (0.5f * (f.x0 + f.x1)) + f.up * (0.5f * (f.y0 + f.y1));
    density_ = NeededDensity(view, middle);
    float texelsPerUnit = kOversample * density_;
    const float largest = std::max(f.x1 - f.x0, f.y1 - f.y0);
    texelsPerUnit = std::min(texelsPerUnit, float(kMaxSide) / largest);
    const int w = std::clamp(int(std::ceil((f.x1 - f.x0) * texelsPerUnit)), 1, kMaxSide);
    const int h = std::clamp(int(std::ceil((f.y1 - f.y0) * texelsPerUnit)), 1, kMaxSide);
    const float growX = 0.5f * (float(w) / texelsPerUnit - (f.x1 - f.x0));
    const float growY = 0.5f * (float(h) / texelsPerUnit - (f.y1 - f.y0));
    f.x0 -= growX, f.x1 += growX, f.y0 -= growY, f.y1 += growY;
    frame_ = f;

    if (!texture_)
        texture_ = std::make_shared<RenderTexture>(w, h, 24);
    else
        texture_->SetSize(w, h);
    GraphicsDevice& device = GraphicsDevice::Current();
    const RenderTargetHandle target = texture_->GetNativeTarget();
    if (!target) {  // logged by the device; the mesh is drawn directly
        serving_ = false;
        return;
    }

    // Near and far as the view has them, so that the mesh's own depth works as it does there.
    float n = view.clipPlanes.x, far = view.clipPlanes.y;
    if (!(n > 0 && far > n)) n = 0.01f, far = 1e6f;
    DrawView picture;
    picture.view = LookMatrix(view.eye, f.right, f.up, f.forward);
    picture.projection = WindowProjection(f.x0, f.x1, f.y0, f.y1, n, far);
    picture.eye = view.eye;
    picture.viewportWidth = w;
    picture.viewportHeight = h;
    picture.clipPlanes = view.clipPlanes;
    // The level the view itself calls for, not the picture's finer texels: the same surface.
    DrawCall& call = scratch_;
    call.Reset();
    const bool anything = renderer.PrepareMeshDraw(call, picture, level);
    call.view = picture.view;
    call.projection = picture.projection;
    call.SetUniform("_ClipPlanes", view.clipPlanes);

    const RenderTargetHandle before = device.currentTarget();
    const PixelRect viewport = device.viewport();
    device.BeginTarget(target);
    device.Clear(true, Color::clear(), true);
    if (anything) device.Draw(call);
    device.BeginTarget(before);
    device.SetViewport(viewport);
    ++renders_;
    drawn_ = true;

    // The quad stands at the plane through the mesh's nearest corner (a little nearer), so
    // that it lies within the view's depth range wherever the mesh does.
    float nearest = kInfinity;
    for (const Vector3& d : corners_)
        if (const float z = Vector3::Dot(d, f.forward); z > 0) nearest = std::min(nearest, z);
    const float distance = std::clamp(nearest * 0.95f, 10 * n, 0.5f * far);
    Matrix4x4& q = quadModel_;
    const Vector3 x = f.right * (distance * (f.x1 - f.x0));
    const Vector3 y = f.up * (distance * (f.y1 - f.y0));
    const Vector3 z = f.forward * distance;
    const Vector3 centre = view.eye + middle * distance;
    const Vector3 columns[4] = {x, y, z, centre};
    for (int c = 0; c < 4; ++c) {
        q.at(0, c) = columns[c].x;
        q.at(1, c) = columns[c].y;
        q.at(2, c) = columns[c].z;
        q.at(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    if (!quadMaterial_) quadMaterial_ = QuadMaterial(false);
    if (!flatMaterial_) flatMaterial_ = QuadMaterial(true);
    quadMaterial_->SetMainTexture(texture_);
    flatMaterial_->SetMainTexture(texture_);
}

bool MeshImpostor::PrepareDraw(DrawCall& call, bool depthUnshared) {
    if (!visible_ || !drawn_ || !texture_ || !quadMaterial_ || !flatMaterial_) return false;
    call.mesh = quad_.GetNativeMesh();
    if (!call.mesh) return false;
    // A quad covers no pixel twice: alone on its depth, it needs none.
    (depthUnshared ? flatMaterial_ : quadMaterial_)->ApplyTo(call);
    call.model = quadModel_;
    return true;
}

}  // namespace engine
